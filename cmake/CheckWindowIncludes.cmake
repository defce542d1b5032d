# Fails when a file of the window's side breaks its folder's rule:
#   app/control/  the window-free run control: the core and app/control/ only, no SDL, no ImGui
#   ui/           the panels: ImGui, ui/, app/control/ and the core; never SDL or the window's
#                 spine (app/gui.h, app/application.h), which holds the machine itself, so a panel
#                 reads the machine as const and asks the main loop through Requests; and it takes
#                 the machine only as const kestrin&
set(core "isa/|sim/|asm/|log/|io/")

include(${CMAKE_CURRENT_LIST_DIR}/IncludeRules.cmake)

set(control_rule "app/control/ is the run control without a window: it may include only the core and app/control/")
allow_includes(app/control "${core}|app/control/" "${control_rule}")
refuse(app/control "^[ \t]*#[ \t]*include[ \t]*<(SDL|imgui|backends/imgui)" "${control_rule}")

set(ui_rule "a panel reads the machine as const and asks the main loop through Requests (app/control/gui_state.h), so ui/ may include only ImGui, ui/, app/control/ and the core")
allow_includes(ui "${core}|ui/|app/control/" "${ui_rule}")
refuse(ui "^[ \t]*#[ \t]*include[ \t]*<SDL" "${ui_rule}")
refuse(ui "(^|[^t][ \t]+|[(,][ \t]*)kestrin[ \t]*&" "a panel takes the machine only as const kestrin&")
