# cmake -DRUNNER=... [-DEMULATOR=...] -DSOURCE=kit_monitor.asm -DHEX=out.hex -DOUTPUT=out.cpp
#       -DSYMBOL=name -P AssembleMonitor.cmake
# Assembles the kit monitor with Kestrin's own assembler (kestrin-run, which writes the program as
# Intel HEX before running it for no step) and embeds the Intel HEX text into a C++ source. A
# monitor that does not assemble fails the build with the assembler's messages. Without RUNNER
# (a cross build with no runner for the build machine), HEX is embedded as it is.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)
if(RUNNER)
  execute_process(
    COMMAND ${EMULATOR} ${RUNNER} --syntax extended --quiet --max-steps 0 --hex ${HEX} ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # 2 is the step limit: the monitor is assembled, not run.
  if(NOT result EQUAL 2 OR NOT EXISTS ${HEX})
    message(FATAL_ERROR "the kit monitor ${SOURCE} does not assemble:\n${out}${err}")
  endif()
endif()
embed_file(${HEX} ${OUTPUT} ${SYMBOL})
