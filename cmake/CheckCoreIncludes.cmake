# Fails when a file of the core breaks its layer's rule. From the bottom up:
#   isa/  the instruction facts (opcode grid, T-states, memory size, CPU rules): isa/ only
#   log/  the console narration: log/ only
#   asm/  the assembler, disassembler and program images: asm/, isa/ and log/, never the machine
#   sim/  the machine: sim/, isa/, log/ and io/; asm/ only where the machine owns its program
#         loader (sim/kestrin.h, sim/kestrin.cpp)
#   io/   files and devices: io/, isa/ and log/ (io/chips/ holds the lab's support chips)
#   board/ the boards on top of the core: the device catalog, board files, the kit's monitor
#   debug/ the debugger's watchers of a run (watchpoints, warnings, profile, trace, lab record):
#         debug/ and the core's folders below it
#   grade/ the grader on top of the core: grade/, board/, debug/ (the warnings it reports) and the
#         core's folders
# and no file of the core (isa/, sim/, log/, asm/, io/) or of the grader includes an SDL or ImGui
# header.
include(${CMAKE_CURRENT_LIST_DIR}/IncludeRules.cmake)

foreach(folder isa sim log asm io debug board grade)
  refuse(${folder} "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|imgui|backends/imgui)"
    "the core must stay free of SDL and ImGui")
endforeach()

allow_includes(isa "isa/" "isa/ holds the instruction facts every layer reads: it includes only isa/")
allow_includes(log "log/" "log/ is the bottom layer beside isa/: it includes only log/")
allow_includes(asm "asm/|isa/|log/"
  "the assembler works without the machine: asm/ includes only asm/, isa/ and log/")
allow_includes(sim "sim/|isa/|log/|io/|asm/"
  "sim/ includes only sim/, isa/, log/, io/, and asm/ where the machine owns its loader")
allow_includes(sim "sim/|isa/|log/|io/"
  "only the machine (sim/kestrin.h, sim/kestrin.cpp) owns the program loader: other sim/ files include no asm/ header"
  EXCEPT kestrin.h kestrin.cpp)
allow_includes(io "io/|isa/|log/"
  "a device knows neither the processor nor the board: io/ includes only io/, isa/ and log/")
allow_includes(board "board/|sim/|isa/|log/|io/|asm/"
  "the boards sit on the core: board/ includes only board/ and the core's folders")
allow_includes(debug "debug/|sim/|isa/|log/|io/|asm/"
  "the debugger watches the machine: debug/ includes only debug/ and the core's folders below it")
allow_includes(grade "grade/|board/|debug/|sim/|isa/|log/|io/|asm/"
  "the grader sits on the core: grade/ includes only grade/, board/, debug/ and the core's folders")
