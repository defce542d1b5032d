# Dear ImGui, compiled from the sources that scripts/install-deps.sh unpacked, with the SDL 3
# platform back end and the SDL_Renderer 3 back end. The demo window (imgui_demo.cpp) is left out:
# Kestrin never shows it.
set(KESTRIN_IMGUI_DIR ${KESTRIN_DEPS}/imgui)
if(NOT EXISTS ${KESTRIN_IMGUI_DIR}/imgui.cpp)
  message(FATAL_ERROR "Dear ImGui sources not found in ${KESTRIN_IMGUI_DIR}; run scripts/install-deps.sh (make does)")
endif()
file(STRINGS ${KESTRIN_IMGUI_DIR}/imgui.h kestrin_imgui_version_line REGEX "^#define IMGUI_VERSION +\"")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" kestrin_imgui_found_version "${kestrin_imgui_version_line}")
if(NOT kestrin_imgui_found_version STREQUAL KESTRIN_IMGUI_VERSION)
  message(FATAL_ERROR "Dear ImGui ${KESTRIN_IMGUI_VERSION} needed, ${KESTRIN_IMGUI_DIR} holds "
    "'${kestrin_imgui_found_version}'; run scripts/install-deps.sh (make does)")
endif()

# ImGui's test-engine item hooks are compiled in (app/script/item_recorder.cpp defines them, in the library
# itself so that the linker finds them): the script
# player and the tests find widgets through them; they cost nothing while switched off.
# testable = ON also gives ImGui an IM_ASSERT that throws, so a Begin/End mismatch fails a test
# instead of aborting the process.
function(kestrin_imgui_library name testable)
  add_library(${name} STATIC
    ${KESTRIN_IMGUI_DIR}/imgui.cpp ${KESTRIN_IMGUI_DIR}/imgui_draw.cpp
    ${KESTRIN_IMGUI_DIR}/imgui_tables.cpp ${KESTRIN_IMGUI_DIR}/imgui_widgets.cpp
    ${KESTRIN_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
    ${KESTRIN_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp
    ${CMAKE_SOURCE_DIR}/app/script/item_recorder.cpp)
  target_include_directories(${name} SYSTEM PUBLIC ${KESTRIN_IMGUI_DIR} ${KESTRIN_IMGUI_DIR}/backends)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC kestrin_sdl3)
  target_compile_definitions(${name} PUBLIC IMGUI_ENABLE_TEST_ENGINE)
  if(testable)
    target_compile_options(${name} PRIVATE -Wno-terminate)
    target_compile_definitions(${name} PUBLIC
      IMGUI_USER_CONFIG="${CMAKE_SOURCE_DIR}/tests/app/imconfig_testable.h")
  endif()
endfunction()
