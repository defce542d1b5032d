# Fails when a file of the window's side includes past its folder's rule:
#   app/control/  the window-free run control: the core and app/control/ only, no SDL, no ImGui
#   ui/           the panels: ImGui, ui/, app/control/ and the core; never SDL or the window's
#                 spine (app/gui.h, app/application.h), which holds the machine itself, so a panel
#                 reads the machine as const and asks the main loop through Requests
# and when a panel takes the machine as a changeable reference.
function(check_includes folder allowed forbid_system why)
  file(GLOB files ${ROOT}/${folder}/*)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "^(${allowed})")
        message(FATAL_ERROR "${f} includes ${header}; ${why}")
      endif()
    endforeach()
    file(STRINGS ${f} system REGEX "^[ \t]*#[ \t]*include[ \t]*<(${forbid_system})")
    if(system)
      message(FATAL_ERROR "${f} includes ${system}; ${why}")
    endif()
  endforeach()
endfunction()

set(core "sim/|asm/|log/|io/")
check_includes(app/control "${core}|app/control/" "SDL|imgui|backends/imgui"
  "app/control/ is the run control without a window: it may include only the core and app/control/")
check_includes(ui "${core}|ui/|app/control/" "SDL"
  "a panel reads the machine as const and asks the main loop through Requests (app/control/gui_state.h), so ui/ may include only ImGui, ui/, app/control/ and the core")

# A panel takes the machine only as const: "kestrin&" without const before it could change it.
file(GLOB ui_files ${ROOT}/ui/*)
foreach(f ${ui_files})
  file(STRINGS ${f} mutable REGEX "(^|[^t][ \t]+|[(,][ \t]*)kestrin[ \t]*&")
  if(mutable)
    message(FATAL_ERROR "${f} takes the machine as a changeable reference (${mutable}); take const kestrin&")
  endif()
endforeach()
