# Fails when a file of the core (sim/, log/, asm/, io/) includes an SDL or ImGui header.
include(${CMAKE_CURRENT_LIST_DIR}/IncludeRules.cmake)
foreach(folder sim log asm io)
  refuse(${folder} "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|imgui|backends/imgui)"
    "the core must stay free of SDL and ImGui")
endforeach()
