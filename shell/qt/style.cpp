#include "shell/qt/style.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

#include <array>
#include <utility>

#include "shell/form/form.h"

namespace arvale::qt {

namespace {

// The colours the windows name, BGR as in the model. Navy is the schedules' heading text.
constexpr std::uint32_t kNavy = 0x800000;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kMaroon = 0x000080;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr std::uint32_t kCream = 0xF0FBFF;
constexpr std::uint32_t kMoneyGreen = 0xC0DCC0;

constexpr std::array<std::pair<std::uint32_t, const char*>, 14> kNamed{{
    {form::colour::Black, "black"},
    {form::colour::Silver, "silver"},
    {form::colour::White, "white"},
    {form::colour::Aqua, "aqua"},
    {form::colour::Gray, "gray"},
    {form::colour::Blue, "blue"},
    {form::colour::SkyBlue, "skyblue"},
    {kNavy, "navy"},
    {kRed, "red"},
    {kMaroon, "maroon"},
    {kGreen, "green"},
    {kYellow, "yellow"},
    {kCream, "cream"},
    {kMoneyGreen, "moneygreen"},
}};

// Fields whose background the model colours, and widgets whose text it colours.
constexpr const char* kFieldTypes[] = {"QLineEdit", "QComboBox", "QDateEdit"};
constexpr const char* kTextTypes[] = {"QLineEdit", "QComboBox", "QDateEdit", "QLabel", "QCheckBox", "QRadioButton"};

bool SetProperty(QWidget* w, const char* name, const QString& value) {
    const QVariant old = w->property(name);
    if (old.isValid() ? old.toString() == value : value.isEmpty()) return false;
    w->setProperty(name, value.isEmpty() ? QVariant() : QVariant(value));
    return true;
}

void Repolish(QWidget* w) {
    QStyle* style = w->style();
    style->unpolish(w);
    style->polish(w);
    w->update();
}

// A colour without a style-sheet name goes on the palette (the style sheet leaves that role alone).
void SetPaletteColour(QWidget* w, QPalette::ColorRole role, std::uint32_t bgr) {
    QPalette pal = w->palette();
    const QColor colour = ShownColour(bgr);
    if (pal.color(QPalette::Active, role) == colour && pal.color(QPalette::Inactive, role) == colour) return;
    pal.setColor(QPalette::Active, role, colour);
    pal.setColor(QPalette::Inactive, role, colour);
    w->setPalette(pal);
}

struct Look {
    bool dark = false;
    QPalette palette;
};
Look& CurrentLook() {
    static Look look;
    return look;
}

}  // namespace

void SetDesktopLook(bool classic, const QPalette& desktop) {
    Look& look = CurrentLook();
    look.palette = desktop;
    look.dark = !classic && desktop.color(QPalette::Window).lightness() < 128;
}

bool DarkLook() { return CurrentLook().dark; }

QColor ShownColour(std::uint32_t bgr) {
    const Look& look = CurrentLook();
    if (!look.dark) return ToQColor(bgr);
    const QPalette& p = look.palette;
    switch (bgr) {
    case form::colour::SkyBlue: return p.color(QPalette::Window);
    case form::colour::White: return p.color(QPalette::Base);
    case form::colour::Silver: {
        // Stale results: between the field colour and the window's, plainly not a current result.
        const QColor base = p.color(QPalette::Base), window = p.color(QPalette::Window);
        return QColor((base.red() + window.red()) / 2 + 24, (base.green() + window.green()) / 2 + 24,
                      (base.blue() + window.blue()) / 2 + 24);
    }
    case form::colour::Black: return p.color(QPalette::Text);
    case form::colour::ButtonFace: return p.color(QPalette::Button);
    case form::colour::Gray: return p.color(QPalette::PlaceholderText);
    case form::colour::Navy:
    case form::colour::Blue: return QColor(0x9f, 0xc3, 0xff);
    case form::colour::Red: return QColor(0xff, 0x6b, 0x6b);
    default: return ToQColor(bgr);
    }
}

QColor ToQColor(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

QString ColourName(std::uint32_t bgr) {
    for (const auto& [value, name] : kNamed)
        if (value == bgr) return QString::fromLatin1(name);
    return {};
}

QString ApplicationStyleSheet(const QFont& base) {
    // The heading is half as large again as the text around it, whatever size the desktop chose.
    QString headingSize;
    if (base.pointSizeF() > 0)
        headingSize = QStringLiteral("%1pt").arg(base.pointSizeF() * 1.5, 0, 'f', 1);
    else
        headingSize = QStringLiteral("%1px").arg(qRound(base.pixelSize() * 1.5));

    const QString sky = ShownColour(form::colour::SkyBlue).name();
    QString css;
    css += QStringLiteral(
               // The window body: sky blue, passed on to its pages, boxes and panels.
               "arvale--qt--FormView { background-color: %1; }\n"
               "arvale--qt--FormView QTabWidget::pane { background-color: %1; border: 1px solid #808080;"
               " border-radius: 2px; top: -1px; }\n"
               "arvale--qt--FormView QTabBar::tab:selected { background-color: %1; }\n"
               "QLabel#heading { font-weight: bold; font-size: %2; }\n"
               // Group boxes carry their caption in the top line of the frame, which also keeps a box
               // visibly apart from the one above it. Lengths in em follow the font.
               "QGroupBox { border: 1px solid #808080; border-radius: 2px; margin-top: 0.75em;"
               " padding-top: 0.55em; }\n"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 0.7em;"
               " padding: 0 0.25em; }\n"
               // A box without a caption (the rate box) needs no room above its frame for one.
               "QGroupBox[untitled=\"true\"] { margin-top: 0.2em; padding-top: 0.1em; }\n"
               // A box laid over another hides it: it has the window's colour, not a see-through one.
               "QGroupBox[overlay=\"true\"] { background-color: %1; }\n"
               // Buttons drawn by the sheet, so the one with the focus can say so plainly: the style's
               // own focus ring is a pale blue that vanishes on the sky-blue window.
               "QPushButton { padding: 0.2em 0.8em; border: 1px solid #6d6d6d; border-radius: 3px;"
               " background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e2e2e2); }\n"
               "QPushButton:hover { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
               " stop:1 #eaf2fb); }\n"
               "QPushButton:pressed { background-color: #cfd6de; }\n"
               "QPushButton:disabled { color: #8c8c8c; border-color: #a9a9a9; background-color: #ececec; }\n"
               "QPushButton:focus { border: 2px solid #000080; padding: 0.2em 0.8em; }\n"
               "QLabel#fieldHelpPanel { padding: 0.15em 0.4em; }\n")
               .arg(sky, headingSize);
    if (DarkLook())
        // The buttons in the theme's colours, the focus in its highlight.
        css += QStringLiteral(
            "QPushButton { background-color: palette(button); color: palette(button-text); border-color: palette(mid); }\n"
            "QPushButton:hover { background-color: palette(light); }\n"
            "QPushButton:pressed { background-color: palette(dark); }\n"
            "QPushButton:disabled { color: palette(mid); background-color: palette(window); }\n"
            "QPushButton:focus { border: 2px solid palette(highlight); }\n");

    // Field colours as the model says: enabled fields only; a disabled field keeps the style's
    // greyed look so its state still shows.
    for (const auto& [value, name] : kNamed) {
        const QString colour = ShownColour(value).name();
        QStringList fields, texts;
        for (const char* type : kFieldTypes)
            fields << QStringLiteral("%1[fieldColour=\"%2\"]:enabled").arg(QLatin1String(type), QLatin1String(name));
        for (const char* type : kTextTypes)
            texts << QStringLiteral("%1[textColour=\"%2\"]:enabled").arg(QLatin1String(type), QLatin1String(name));
        css += fields.join(QStringLiteral(", ")) + QStringLiteral(" { background-color: %1; }\n").arg(colour);
        css += texts.join(QStringLiteral(", ")) + QStringLiteral(" { color: %1; }\n").arg(colour);
    }
    return css;
}

void ApplyApplicationStyle(QApplication& app) {
    // The desktop's palette as its theme gives it, before the style puts its own in place.
    const QPalette desktop = QGuiApplication::palette();
    const bool classic =
        QSettings(QStringLiteral("Arvale"), QStringLiteral("Arvale")).value(QStringLiteral("appearance/colours")).toString() ==
        QLatin1String("classic");
    SetDesktopLook(classic, desktop);
    // One style on every desktop: the window colours rely on it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (DarkLook()) QApplication::setPalette(desktop);
    // The desktop's font size (points, so its DPI too) in the family the windows were drawn with.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), font.family()});
    QApplication::setFont(font);
    app.setStyleSheet(ApplicationStyleSheet(font));
}

void SetFieldColours(QWidget* w, std::uint32_t background, std::uint32_t text) {
    const QString bg = ColourName(background);
    const QString fg = ColourName(text);
    bool changed = SetProperty(w, "fieldColour", bg);
    changed |= SetProperty(w, "textColour", fg);
    if (changed) Repolish(w);
    if (bg.isEmpty()) SetPaletteColour(w, QPalette::Base, background);
    if (fg.isEmpty()) SetPaletteColour(w, QPalette::Text, text);
}

void SetTextColour(QWidget* w, std::uint32_t text) {
    const QString fg = ColourName(text);
    if (SetProperty(w, "textColour", fg)) Repolish(w);
    if (fg.isEmpty()) {
        SetPaletteColour(w, QPalette::WindowText, text);
        SetPaletteColour(w, QPalette::Text, text);
    }
}

}  // namespace arvale::qt
