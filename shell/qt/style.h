#pragma once
// The look of every window, in one application style sheet: the sky-blue window, the field colours
// the model names (silver stale results, white inputs and current results, aqua...), group-box
// captions in their frames and the bold heading. Sizes follow the desktop: the application font
// keeps the desktop's point size (and so its DPI), and every size here is relative to that font.
//
// The view marks each widget with the colours its control asks for (the dynamic properties
// "fieldColour" and "textColour", see SetFieldColours); the style sheet turns them into colours.

#include <QString>

#include <cstdint>

class QApplication;
class QColor;
class QFont;
class QPalette;
class QWidget;

namespace arvale::qt {

// Colours of the window model are BGR values of the classic desktop palette.
QColor ToQColor(std::uint32_t bgr);

// The look: the program follows the desktop's palette (a dark theme gives dark windows, the model's
// white fields the theme's field colour, its silver a muted one) unless the setting
// "appearance/colours" is "classic"; a light desktop keeps the classic sky-blue windows.
// ApplyApplicationStyle chooses it; tests may set it.
void SetDesktopLook(bool classic, const QPalette& desktop);
bool DarkLook();
// A model colour as the windows show it in the look in use (ToQColor in the classic look).
QColor ShownColour(std::uint32_t bgr);

// The style-sheet name of a model colour ("silver", "white", "aqua", "navy", ...); empty when the
// style sheet has no rule for it (such a colour is set on the widget's palette instead).
QString ColourName(std::uint32_t bgr);

// The application style sheet for a base font (the heading is sized relative to it).
QString ApplicationStyleSheet(const QFont& base);

// Fusion, the desktop's font size with the classic family, and the style sheet. Every program
// (and test) that shows windows calls it once, after creating the QApplication.
void ApplyApplicationStyle(QApplication& app);

// Shows a field's background and text colours as the model says: through the style sheet's
// properties, re-polishing the widget only when a colour changed.
void SetFieldColours(QWidget* w, std::uint32_t background, std::uint32_t text);
// Text colour only (labels, grids).
void SetTextColour(QWidget* w, std::uint32_t text);

}  // namespace arvale::qt
