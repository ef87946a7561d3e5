/*
 * Draws the waiting line into a canvas of its own and presents it through the composer. Each
 * `Advance` looks the word up again, so a change of language shows with the next frame, while
 * `_Frame` alone carries the animation from call to call.
 */
#include "dirododiz/pipeline/zel_loading_screen.h"

#include <string>

namespace ZEL {
namespace {

constexpr int kFrames = 6;
constexpr int kFontSize = 100;
constexpr int kTop = 490;

struct Caption {
    const wchar_t* text;
    int left;
};

constexpr Caption CaptionIn(ZELLanguage language) {
    switch (language) {
        case ZELLanguage::Chinese:
            return {L"正在打开", 600};
        case ZELLanguage::Russian:
            return {L"Открытие", 360};
        case ZELLanguage::Korean:
            return {L"로딩", 600};
        default:
            return {L"Loading", 600};
    }
}

}  // namespace

LoadingScreen::LoadingScreen(Composer& composer)
    : _Composer(composer),
      _Canvas(composer.CreateCanvas()),
      _Text(Render::VTextFormat::CreateInstance(composer.Renderer(), {L"楷体", L"zh-CN", kFontSize})) {
    _Text->SetColorBrush(Render::VColorBrush::CreateInstance(composer.Renderer(), {1, 1, 1, 1}));
}

void LoadingScreen::Advance(ZELLanguage language) {
    const Caption caption = CaptionIn(language);
    // Every frame has seven dots: with `_Frame` 0 one stands before the word and six after it,
    // with 5 it is six and one, and then it starts over.
    const std::wstring text = std::wstring(_Frame + 1, L'.') + caption.text + std::wstring(kFrames - _Frame, L'.');
    _Frame = (_Frame + 1) % kFrames;

    Render::VRenderer& renderer = *_Composer.Renderer();
    renderer.SetRenderTarget(_Canvas);
    renderer.RenderClear();
    {
        // The inner block ends the draw scope before the canvas is presented.
        const Render::DrawScope drawing(renderer);
        _Text->DrawText(text, {caption.left, kTop, kCanvas.w, kCanvas.h});
    }
    _Composer.Present(_Canvas);
}

}  // namespace ZEL
