#pragma once
// The host's store of a control's persisted properties, one key per
// property, and the ambient properties a container offers its controls.
#include <QCursor>
#include <QFont>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "controls/zvcomctl.h"

namespace zvcomctl {

// Keys hold plain values: numbers, text, Booleans, QFont, QCursor. A value
// equal to its default is not stored, so a bag holds only what differs.
class ZVCOMCTL_EXPORT PropertyBag {
public:
    PropertyBag() = default;
    explicit PropertyBag(QVariantMap values) : values_(std::move(values)) {}

    const QVariantMap& Values() const { return values_; }
    bool Contains(const QString& key) const { return values_.contains(key); }

    // Reading: a missing key, or a value that does not convert, gives the
    // default.
    QString ReadString(const QString& key, const QString& def) const;
    long ReadLong(const QString& key, long def) const;
    OleColor ReadColor(const QString& key, OleColor def) const;
    bool ReadBool(const QString& key, bool def) const;
    QFont ReadFont(const QString& key, const QFont& def) const;
    std::optional<QCursor> ReadCursor(const QString& key, const std::optional<QCursor>& def) const;

    void WriteString(const QString& key, const QString& value, const QString& def);
    void WriteLong(const QString& key, long value, long def);
    void WriteColor(const QString& key, OleColor value, OleColor def);
    void WriteBool(const QString& key, bool value, bool def);
    void WriteFont(const QString& key, const QFont& value, const QFont& def);
    // Cursors compare by shape; a custom shape always differs from the default.
    void WriteCursor(const QString& key, const std::optional<QCursor>& value,
                     const std::optional<QCursor>& def);
    // Stores the value whatever it is, for a control that keeps every key.
    void Store(const QString& key, const QVariant& value) { values_.insert(key, value); }

private:
    QVariantMap values_;
};

// What the container tells its controls: run time or designer, the
// instance's name and the container's font.
struct AmbientProperties {
    bool UserMode = true;
    QString DisplayName;
    QFont Font;
};

// The ambient properties of a widget's container: run time, the widget's
// object name and its parent's font (the application font without a parent).
ZVCOMCTL_EXPORT AmbientProperties AmbientOf(const QWidget* widget);

}  // namespace zvcomctl
