# Fails when a file of the core (sim/, log/, asm/, io/) includes an SDL or ImGui header.
file(GLOB_RECURSE core_files ${ROOT}/sim/* ${ROOT}/log/* ${ROOT}/asm/* ${ROOT}/io/*)
foreach(f ${core_files})
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|imgui|backends/imgui)")
  if(hits)
    message(FATAL_ERROR "${f} includes a window header (${hits}); the core must stay free of SDL and ImGui")
  endif()
endforeach()
