#pragma once
// A font drawn by the operating system's font engine: the face is found by
// name through fontconfig and rendered antialiased by FreeType. The classic
// face names map to the installed DejaVu faces ("SansSerif", "Tahoma" and
// "Arial" to DejaVu Sans, "Courier New" to DejaVu Sans Mono).
#include <memory>
#include <string>

#include "framework/font/Font.h"

namespace Vell {

class SysFont : public Font {
  public:
    // The screen's vertical dots per inch used for new fonts (96 until the
    // display says otherwise).
    static void SetScreenDpi(int dpi);
    static int GetScreenDpi();

    SysFont(const std::string& faceName, int pointSize, int charSet = 0, bool bold = false,
            bool italic = false, bool underline = false);
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // False when no face could be found or opened; such a font measures 0 and draws nothing.
    bool IsValid() const;
    // The font file fontconfig chose, for diagnostics.
    const std::string& GetFilePath() const;

    int StringWidth(const std::string& text) override;
    // Draws into a MemoryImage destination (the screen image included), clipped
    // to clip, in the colour's red, green and blue; y is the baseline.
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;

    std::string faceName;
    int pointSize = 0;
    int charSet = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

  private:
    struct Face;
    std::unique_ptr<Face> face;
    void Open();
};

} // namespace Vell
