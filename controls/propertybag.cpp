/*
 * Reads and writes a control's persisted properties in a QVariantMap keyed by property name, with
 * a default given at every call. A read falls back to the default when the key is absent or does
 * not convert. A write removes the key when the value equals the default, so the map holds only
 * differences. AmbientOf builds container properties from a widget.
 */
#include "controls/propertybag.h"

#include <QApplication>
#include <QWidget>

namespace zvcomctl {

namespace {

// Two absent cursors are equal, and one absent differs from one present. Equal shapes count as the
// same, except bitmap cursors, whose images are not compared and which therefore always differ.
bool SameCursor(const std::optional<QCursor>& a, const std::optional<QCursor>& b) {
    if (!a || !b) return bool(a) == bool(b);
    if (a->shape() != b->shape()) return false;
    return a->shape() != Qt::BitmapCursor;
}

}  // namespace

QString PropertyBag::ReadString(const QString& key, const QString& def) const {
    auto it = values_.constFind(key);
    if (it == values_.cend() || !it->canConvert<QString>()) return def;
    return it->toString();
}

// The ok flag rejects values that do not convert, such as the text "abc", while "12" reads as 12.
// The result is narrowed to long.
long PropertyBag::ReadLong(const QString& key, long def) const {
    auto it = values_.constFind(key);
    if (it == values_.cend()) return def;
    bool ok = false;
    const qlonglong v = it->toLongLong(&ok);
    return ok ? long(v) : def;
}

OleColor PropertyBag::ReadColor(const QString& key, OleColor def) const {
    auto it = values_.constFind(key);
    if (it == values_.cend()) return def;
    bool ok = false;
    // Colours may come back signed (0x8000000F as a negative 32-bit number).
    const qlonglong v = it->toLongLong(&ok);
    // Accepts both signed and unsigned 32-bit forms: -2147483633 becomes 0x8000000F. Anything
    // outside that range gives the default.
    if (!ok || v < INT32_MIN || v > qlonglong(UINT32_MAX)) return def;
    return OleColor(uint32_t(v));
}

bool PropertyBag::ReadBool(const QString& key, bool def) const {
    auto it = values_.constFind(key);
    if (it == values_.cend() || !it->canConvert<bool>()) return def;
    return it->toBool();
}

QFont PropertyBag::ReadFont(const QString& key, const QFont& def) const {
    auto it = values_.constFind(key);
    // Fonts and cursors need exactly the stored type; other types are not converted.
    if (it == values_.cend() || it->metaType() != QMetaType::fromType<QFont>()) return def;
    return it->value<QFont>();
}

std::optional<QCursor> PropertyBag::ReadCursor(const QString& key, const std::optional<QCursor>& def) const {
    auto it = values_.constFind(key);
    if (it == values_.cend() || it->metaType() != QMetaType::fromType<QCursor>()) return def;
    return it->value<QCursor>();
}

void PropertyBag::WriteString(const QString& key, const QString& value, const QString& def) {
    if (value == def)
        values_.remove(key);
    else
        values_.insert(key, value);
}

void PropertyBag::WriteLong(const QString& key, long value, long def) {
    if (value == def)
        values_.remove(key);
    else
        values_.insert(key, qlonglong(value));
}

// The unsigned value is widened, so system colours are stored as positive numbers; ReadColor
// accepts either form.
void PropertyBag::WriteColor(const QString& key, OleColor value, OleColor def) {
    if (value == def)
        values_.remove(key);
    else
        values_.insert(key, qlonglong(value));
}

void PropertyBag::WriteBool(const QString& key, bool value, bool def) {
    if (value == def)
        values_.remove(key);
    else
        values_.insert(key, value);
}

void PropertyBag::WriteFont(const QString& key, const QFont& value, const QFont& def) {
    if (value == def)
        values_.remove(key);
    else
        values_.insert(key, value);
}

void PropertyBag::WriteCursor(const QString& key, const std::optional<QCursor>& value,
                              const std::optional<QCursor>& def) {
    // An absent cursor is never stored; the key is removed, so a later read returns def. A bitmap
    // cursor is always stored.
    if (SameCursor(value, def) || !value)
        values_.remove(key);
    else
        values_.insert(key, QVariant::fromValue(*value));
}

// UserMode is always true. A null widget gives an empty name and the application font.
AmbientProperties AmbientOf(const QWidget* widget) {
    AmbientProperties a;
    a.UserMode = true;
    a.DisplayName = widget ? widget->objectName() : QString();
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    a.Font = parent ? parent->font() : QApplication::font();
    return a;
}

}  // namespace zvcomctl
