# Fails when a panel of ui/ can reach more than the window's state and a read-only machine: ui/
# may include ImGui, the standard library, its own headers, app/gui_state.h (the panels' structs
# and requests), app/main_loop.h (what the main loop marks) and the core's headers, where it
# receives the machine as const. The window's spine (app/gui.h, app/application.h), which holds
# the machine itself, is out of its reach, and so is SDL.
file(GLOB ui_files ${ROOT}/ui/*)
foreach(f ${ui_files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "^(ui/|sim/|asm/|log/|io/|app/gui_state\\.h$|app/main_loop\\.h$|app/program_source\\.h$|app/console_ring\\.h$)")
      message(FATAL_ERROR "${f} includes ${header}; a panel reads the machine as const and asks the main loop "
        "through Requests (app/gui_state.h), so ui/ may include only ui/, the window's state and the core")
    endif()
  endforeach()
  file(STRINGS ${f} sdl REGEX "^[ \t]*#[ \t]*include[ \t]*<SDL")
  if(sdl)
    message(FATAL_ERROR "${f} includes SDL (${sdl}); the window's spine in app/ is SDL's, the panels only draw")
  endif()
  # A panel takes the machine only as const: "kestrin&" without const before it is a way to change it.
  file(STRINGS ${f} mutable REGEX "(^|[^t][ \t]+|[(,][ \t]*)kestrin[ \t]*&")
  if(mutable)
    message(FATAL_ERROR "${f} takes the machine as a changeable reference (${mutable}); take const kestrin&")
  endif()
endforeach()
