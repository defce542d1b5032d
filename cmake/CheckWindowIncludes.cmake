# Fails when a file of the window's side breaks its folder's rule:
#   app/control/  the window-free run control: the core, the grader (grade/) and app/control/ only,
#                 no SDL, no ImGui
#   ui/           the panels: ImGui, ui/, app/control/, the grader and the core; never SDL or the window's
#                 spine (app/gui.h, app/application.h), which holds the machine itself, so a panel
#                 reads the machine as const and asks the main loop through Requests; and it takes
#                 the machine only as const kestrin&
#   and no file of the window outside app/platform/ and main holds a platform #if
set(core "isa/|sim/|asm/|log/|io/|debug/|board/")

include(${CMAKE_CURRENT_LIST_DIR}/IncludeRules.cmake)

set(control_rule "app/control/ is the run control without a window: it may include only the core, the grader and app/control/")
allow_includes(app/control "${core}|grade/|app/control/" "${control_rule}")
refuse(app/control "^[ \t]*#[ \t]*include[ \t]*<(SDL|imgui|backends/imgui)" "${control_rule}")

set(ui_rule "a panel reads the machine as const and asks the main loop through Requests (app/control/requests.h), so ui/ may include only ImGui, ui/, app/control/, the grader and the core")
allow_includes(ui "${core}|grade/|ui/|app/control/" "${ui_rule}")
refuse(ui "^[ \t]*#[ \t]*include[ \t]*<SDL" "${ui_rule}")
refuse(ui "(^|[^t][ \t]+|[(,][ \t]*)kestrin[ \t]*&" "a panel takes the machine only as const kestrin&")

# What the desktop and the browser (or Windows and the others) do differently lives behind the host
# seam (app/host.h, implemented in app/platform/) and in main: the window's other files build the
# same everywhere, with no platform conditional.
set(seam_rule "the window's files hold no platform #if: put what differs behind app/host.h (app/platform/)")
set(platform_condition "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[ \t].*(_WIN32|__EMSCRIPTEN__|__APPLE__|__linux__)")
refuse(app/control "${platform_condition}" "${seam_rule}")
refuse(app/script "${platform_condition}" "${seam_rule}")
refuse(ui "${platform_condition}" "${seam_rule}")
file(GLOB spine_files ${ROOT}/app/*.cpp ${ROOT}/app/*.h)
list(FILTER spine_files EXCLUDE REGEX ".*/app/main\\.cpp$")
refuse_in_files("${spine_files}" "${platform_condition}" "${seam_rule}")
