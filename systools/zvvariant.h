#pragma once
// The variant values that cross the library's interfaces: settings passed in
// and read back. An argument that was left out is its own kind, so "no
// Default given" stays apart from a Default that is the empty text.
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>

struct zvNotGiven {
    bool operator==(const zvNotGiven&) const = default;
};
struct zvEmpty {
    bool operator==(const zvEmpty&) const = default;
};
struct zvNull {
    bool operator==(const zvNull&) const = default;
};

class ZVVariant {
public:
    enum class Kind { NotGiven, Empty, Null, Long, Double, String };

    ZVVariant() = default;  // Empty
    ZVVariant(zvNotGiven) : v_(zvNotGiven{}) {}
    ZVVariant(zvEmpty) : v_(zvEmpty{}) {}
    ZVVariant(zvNull) : v_(zvNull{}) {}
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                               int> = 0>
    ZVVariant(T n) : v_(static_cast<std::int64_t>(n)) {}
    ZVVariant(bool) = delete;  // say which text or number is meant
    ZVVariant(double d) : v_(d) {}
    ZVVariant(std::string s) : v_(std::move(s)) {}
    ZVVariant(const char* s) : v_(std::string(s ? s : "")) {}

    // The argument that was left out.
    static ZVVariant NotGiven() { return ZVVariant(zvNotGiven{}); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool IsNotGiven() const { return kind() == Kind::NotGiven; }
    bool IsEmpty() const { return kind() == Kind::Empty; }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsLong() const { return kind() == Kind::Long; }
    bool IsDouble() const { return kind() == Kind::Double; }
    bool IsString() const { return kind() == Kind::String; }

    // The held number or text; throws std::bad_variant_access for another kind.
    std::int64_t Long() const { return std::get<std::int64_t>(v_); }
    double Double() const { return std::get<double>(v_); }
    const std::string& String() const { return std::get<std::string>(v_); }

    // The value as text: numbers in decimal, Empty as the empty text. False for
    // Null and for a left-out argument, which have no text.
    bool ToText(std::string& out) const;
    // The value as a 32-bit signed number: numbers and numeric texts, rounded
    // half to even; Empty is 0. False when it is no number or out of range.
    bool ToInt32(std::int32_t& out) const;

    bool operator==(const ZVVariant& o) const = default;

private:
    std::variant<zvNotGiven, zvEmpty, zvNull, std::int64_t, double, std::string> v_{zvEmpty{}};
};

// Shows a variant in test failure messages and logs.
inline std::ostream& operator<<(std::ostream& os, const ZVVariant& v) {
    switch (v.kind()) {
        case ZVVariant::Kind::NotGiven:
            return os << "<not given>";
        case ZVVariant::Kind::Empty:
            return os << "<Empty>";
        case ZVVariant::Kind::Null:
            return os << "<Null>";
        case ZVVariant::Kind::Long:
            return os << "Long " << v.Long();
        case ZVVariant::Kind::Double:
            return os << "Double " << v.Double();
        case ZVVariant::Kind::String: {
            os << "String \"";
            for (char c : v.String()) {
                if (c == '\0')
                    os << "\\0";
                else
                    os << c;
            }
            return os << '"';
        }
    }
    return os;
}
