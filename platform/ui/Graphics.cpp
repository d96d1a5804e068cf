/*
 * Turns the fonts, colours, pictures and text of the layouts into their Qt counterparts, and text
 * back again. Text passes through UTF-8 in both directions, between Windows-1250 bytes and
 * QString. Pictures are decoded from the built-in resources, and icons made from them stay in a
 * map shared by all callers until the application object goes. Font and colour conversions keep no
 * state, but system colours and disabled icons depend on the palette and style of the running
 * application.
 */
#include "platform/ui/Graphics.h"

#include <map>

#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "platform/rtl/CodePage.h"
#include "platform/ui/QtBridge.h"

namespace ui {

int TFont::Size() const {
    // Pixels at 96 per inch become points at 72 per inch; adding 48, half the divisor, rounds to
    // the nearest. Height -11 gives (792 + 48) / 96 = 8.
    if (Height < 0) return (-Height * 72 + 48) / 96;
    return Height;
}

QFont ToQFont(const TFont& font) {
    QFont f(ToQt(font.Name));
    // A height of 0 sets no size, so Qt's default size stays.
    if (font.Height < 0)
        f.setPixelSize(-font.Height);
    else if (font.Height > 0)
        f.setPixelSize(font.Height);
    f.setBold((font.Style & fsBold) != 0);
    f.setItalic((font.Style & fsItalic) != 0);
    f.setUnderline((font.Style & fsUnderline) != 0);
    f.setStrikeOut((font.Style & fsStrikeOut) != 0);
    return f;
}

QColor ToQColor(TColor color) {
    const QPalette pal = QApplication::palette();
    switch (color) {
    case clBtnFace: return pal.color(QPalette::Button);
    case clWindow: return pal.color(QPalette::Base);
    case clWindowText: return pal.color(QPalette::WindowText);
    case clBtnText: return pal.color(QPalette::ButtonText);
    default: break;
    }
    // Plain colours keep their bytes in the order blue, green, red.
    const auto c = static_cast<uint32_t>(color);
    // The lowest byte is red: 0x000080 gives red 128, green 0, blue 0. The top byte is dropped.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QImage LoadPicture(const std::string& fileName) {
    const std::string_view bytes = classes::GetResource(fileName);
    QImage image;
    // No format is passed, so Qt recognises it from the data itself.
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        throw rtl::Exception("Picture " + fileName + " can't be read");
    return image;
}

namespace {

// Qt keeps what it draws of an icon in its pixmap cache, under the identity
// of the icon's pictures: icons built anew every run would fill that cache
// run after run. So each is built once, and let go with the application
// object (or with the library, when it is unloaded first).
std::map<std::string, QIcon>& Icons() {
    static std::map<std::string, QIcon> icons;
    return icons;
}

void ReleaseIcons() { Icons().clear(); }

struct TIconsRelease {
    ~TIconsRelease() {
        // Unregistering comes first, so that an application object that outlives this library
        // never calls a routine that is gone.
        qRemovePostRoutine(ReleaseIcons);
        ReleaseIcons();
    }
};

}  // namespace

QIcon LoadIcon(const std::string& fileName) {
    // The map must be constructed before the release object: statics are destroyed in reverse
    // order, so the map still exists when the destructor clears it.
    std::map<std::string, QIcon>& icons = Icons();
    static TIconsRelease release;
    if (const auto found = icons.find(fileName); found != icons.end()) return found->second;
    const QPixmap normal = QPixmap::fromImage(LoadPicture(fileName));
    QIcon icon(normal);
    QStyleOption opt;
    icon.addPixmap(QApplication::style()->generatedIconPixmap(QIcon::Disabled, normal, &opt), QIcon::Disabled);
    // An application object runs its post routines once: the next one needs it again.
    if (icons.empty()) qAddPostRoutine(ReleaseIcons);
    icons.emplace(fileName, icon);
    return icon;
}

QString ToQt(const std::string& cp1250) { return QString::fromStdString(rtl::Cp1250ToUtf8(cp1250)); }

std::string FromQt(const QString& text) { return rtl::Utf8ToCp1250(text.toUtf8().toStdString()); }

std::string FromQtReplacing(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    try {
        return rtl::Utf8ToCp1250(utf8.toStdString());
    } catch (const rtl::EConvertError&) {
    }
    // One character failed the conversion of the whole text, so each is now converted alone and
    // only the failing ones become '?'. Going by code points gives one '?' for a surrogate pair,
    // not two.
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t cp : text.toUcs4()) {
        const QByteArray one = QString::fromUcs4(&cp, 1).toUtf8();
        try {
            out += rtl::Utf8ToCp1250(one.toStdString());
        } catch (const rtl::EConvertError&) {
            out += '?';
        }
    }
    return out;
}

TColor ColorValue(const classes::TPropValue& v) {
    // A layout may hold the number itself, which is taken unchanged, or one of the identifiers
    // below.
    if (v.ValueKind == classes::TPropValue::Kind::Integer) return static_cast<TColor>(v.Int);
    return static_cast<TColor>(classes::PropEnumValue(v, {{"clBtnFace", clBtnFace},
                                                          {"clWindow", clWindow},
                                                          {"clWindowText", clWindowText},
                                                          {"clBtnText", clBtnText},
                                                          {"clBlack", clBlack},
                                                          {"clWhite", clWhite}}));
}

int CharsetValue(const classes::TPropValue& v) {
    if (v.ValueKind == classes::TPropValue::Kind::Integer) return static_cast<int>(v.Int);
    return classes::PropEnumValue(
        v, {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET}});
}

}  // namespace ui
