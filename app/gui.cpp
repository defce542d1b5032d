#include "app/gui.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

// The library's defaults apply: dark style, default font, window placement kept in "imgui.ini".
bool Gui::init() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    ImGui_ImplSDL3_InitForSDLRenderer(&window, &renderer);
    ImGui_ImplSDLRenderer3_Init(&renderer);
    return true;
}

void Gui::shutdown() {
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(ImGui::GetCurrentContext());
}

bool Gui::processEvent(const SDL_Event& event) {
    return ImGui_ImplSDL3_ProcessEvent(&event);
}

void Gui::newFrame() {
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
}

void Gui::render() {
    ImGui::Render();
    paint();
    SDL_RenderPresent(&renderer);
}

void Gui::paint() {
    SDL_SetRenderDrawColor(&renderer, 45, 45, 45, 255);
    SDL_RenderClear(&renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), &renderer);
}
