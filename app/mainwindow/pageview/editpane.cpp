/*
 * A rich-text pane for editing a description. The toolbar asks QueryStatus for the state of each
 * editcmd command and runs the command through ExecCommand, and the pane emits DisplayChanged on
 * every cursor, selection, format or text change so those states are asked again. SetBodyHtml
 * loads stored HTML as an unmodified starting point with no undo history. BodyHtml writes the
 * document back as a body fragment of plain tags (div, p, lists, tables, font, b and the like)
 * through BodyWriter and RunTags. Pictures come only through the pictures_ callback, and Activated
 * is emitted on focus, click or key.
 */
#include "app/mainwindow/pageview/editpane.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <cmath>

#include "app/mainwindow/pageview/editlists.h"
#include "app/mainwindow/widgets/textboxes.h"

namespace {

using namespace editcmd;

// One step of indent, as browsers draw a block quote.
constexpr qreal kIndentStep = 40;

// Point size of an HTML font size relative to the document's own size (3).
constexpr qreal kSizeScale[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 3.0};

// The horizontal alignment without the "absolute" flag the HTML reader adds.
Qt::Alignment Horizontal(Qt::Alignment a) {
    return a & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
}

bool IsLeft(Qt::Alignment a) {
    const Qt::Alignment h = Horizontal(a);
    // A block with no horizontal alignment set draws at the left, so 0 counts as left and
    // kJustifyLeft shows latched for that block.
    return h == 0 || h == Qt::AlignLeft || h == Qt::AlignLeading;
}

bool IsOrdered(QTextListFormat::Style style) {
    // Decimal, alphabetic and roman styles count as ordered, and disc, circle and square as
    // unordered; this is how the two list buttons and the choice between <ol> and <ul> split them.
    return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
           style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
           style == QTextListFormat::ListUpperRoman;
}

QString Attr(const QString& s) {
    // Escapes &, <, > and the double quote, so the text can stand inside a quoted attribute.
    return s.toHtmlEscaped();
}

// A pasted link or picture address that would run script when the page is
// shown is not kept (its text is).
bool IsScriptAddress(const QString& address) {
    // Spaces and control characters are dropped and letters are lower-cased before the compare, so
    // "Java\tScript:" is caught as well as "javascript:".
    QString a;
    for (const QChar c : address)
        if (!c.isSpace() && c.unicode() >= 0x20) a += c.toLower();
    return a.startsWith(QLatin1String("javascript:")) || a.startsWith(QLatin1String("vbscript:")) ||
           a.startsWith(QLatin1String("data:text/html"));
}

QString ColorText(const QColor& c) {
    // Packs the colour with red in the lowest byte, as HtmlColorText reads it: QColor(255, 128, 0)
    // becomes 0x0080FF and then "#FF8000".
    return QString::fromStdString(modForms::HtmlColorText(c.red() | (c.green() << 8) | (c.blue() << 16)));
}

}  // namespace

EditPane::EditPane(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    // Tab leaves the pane instead of typing a tab character.
    setTabChangesFocus(true);
    // Arial 10 is the base that HTML size 3 stands for: HtmlFontSizeOf and the kSizeScale factors
    // measure point sizes against this font.
    document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // The command states depend on the cursor, the selection and the formats, so each of these
    // changes re-emits DisplayChanged.
    connect(this, &QTextEdit::cursorPositionChanged, this, &EditPane::DisplayChanged);
    connect(this, &QTextEdit::selectionChanged, this, &EditPane::DisplayChanged);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &EditPane::DisplayChanged);
    connect(this, &QTextEdit::textChanged, this, &EditPane::DisplayChanged);
}

QVariant EditPane::loadResource(int type, const QUrl& name) {
    // What is refused comes back as a value of its own, never as none: the
    // document reads a local file itself where it is given nothing.
    if (type != QTextDocument::ImageResource) return QVariant(QByteArray());
    // Pictures written inline in the address are decoded by the base class, with no outside
    // reading.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QTextEdit::loadResource(type, name);
    // Any other address goes, fully encoded, to the pictures_ callback. When there is no callback,
    // or it returns no picture, the missing-picture mark stands in.
    QImage picture = pictures_ ? pictures_(name.toString(QUrl::FullyEncoded)) : QImage();
    if (picture.isNull()) picture = MissingPicture();
    return QVariant(picture);
}

QImage EditPane::MissingPicture() const {
    // The style's file mark, as a picture not found shows in a text pane.
    QImage mark = style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16).toImage();
    // Falls back to a plain light-grey 16 by 16 square when the style has no file icon.
    if (mark.isNull()) {
        mark = QImage(16, 16, QImage::Format_ARGB32);
        mark.fill(Qt::lightGray);
    }
    return mark;
}

void EditPane::focusInEvent(QFocusEvent* e) {
    QTextEdit::focusInEvent(e);
    emit Activated();
}

void EditPane::mousePressEvent(QMouseEvent* e) {
    // Emitted before the base handling, so the signal comes before the click or key has changed
    // anything in the pane.
    emit Activated();
    QTextEdit::mousePressEvent(e);
}

void EditPane::keyPressEvent(QKeyEvent* e) {
    emit Activated();
    QTextEdit::keyPressEvent(e);
}

void EditPane::insertFromMimeData(const QMimeData* source) {
    // Pasted data that modTextBoxes::HoldsAnything rejects is dropped, and nothing is inserted.
    if (modTextBoxes::HoldsAnything(source)) QTextEdit::insertFromMimeData(source);
}

bool EditPane::IsModified() const {
    return document()->isModified();
}
void EditPane::SetModified(bool bModified) {
    document()->setModified(bModified);
}

void EditPane::SetBrowseMode(bool bBrowse) {
    setReadOnly(bBrowse);
    QPalette pal = palette();
    // Browse mode greys the background. Leaving it takes back the application's base colour rather
    // than a remembered one.
    pal.setColor(QPalette::Base,
                 bBrowse ? QColor(0xc0, 0xc0, 0xc0) : QGuiApplication::palette().color(QPalette::Base));
    setPalette(pal);
    // QueryStatus reports every command disabled while the pane is read-only, so the states must
    // be asked again.
    emit DisplayChanged();
}

void EditPane::SetBodyHtml(const QString& sHtml) {
    setHtml(sHtml);
    moveCursor(QTextCursor::Start);
    // The loaded text is the starting point: it cannot be undone, and IsModified reports only
    // edits made after this call.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

// ---- state of the commands ----

QList<QTextCharFormat> EditPane::SelectionFormats() const {
    const QTextCursor cur = textCursor();
    // With no selection, the state is that of the format typing would use next.
    if (!cur.hasSelection()) return {currentCharFormat()};
    QList<QTextCharFormat> formats;
    const int start = cur.selectionStart(), end = cur.selectionEnd();
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Only fragments overlapping [start, end) count. For "aBc" with B bold and "aB"
            // selected, the plain a and the bold B are taken and c is skipped.
            if (f.position() + f.length() <= start || f.position() >= end) continue;
            formats.push_back(f.charFormat());
        }
    }
    // A selection holding no fragment text still yields one format, so callers may always take
    // first().
    if (formats.isEmpty()) formats.push_back(currentCharFormat());
    return formats;
}

long EditPane::ToggleStatus(const std::function<bool(const QTextCharFormat&)>& isOn) const {
    int on = 0;
    const QList<QTextCharFormat> formats = SelectionFormats();
    for (const QTextCharFormat& f : formats) on += isOn(f) ? 1 : 0;
    // None on gives kEnabled, all on gives kLatched, and some on gives kNinched: one bold run out
    // of two reports kNinched.
    if (on == 0) return kEnabled;
    return on == formats.size() ? kLatched : kNinched;
}

QString EditPane::FontFamilyOf(const QTextCharFormat& format) const {
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) return families.first();
    return document()->defaultFont().family();
}

int EditPane::HtmlFontSizeOf(const QTextCharFormat& format) const {
    // A size set as an HTML size is stored as its offset from 3, so offset 2 reads as 5; the bound
    // keeps any offset within 1 to 7.
    if (format.hasProperty(QTextFormat::FontSizeAdjustment))
        return qBound(1, format.intProperty(QTextFormat::FontSizeAdjustment) + 3, 7);
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        // A pasted size in points: the nearest of the seven.
        const qreal base = document()->defaultFont().pointSizeF();
        // With a base of 10 points the seven sizes are 7, 8, 10, 12, 15, 20 and 30 points, so 14
        // points becomes 5. A tie goes to the lower size, except that 3 beats an equally near 2.
        int best = 3;
        for (int n = 1; n <= 7; ++n)
            if (std::abs(kSizeScale[n - 1] * base - format.fontPointSize()) <
                std::abs(kSizeScale[best - 1] * base - format.fontPointSize()))
                best = n;
        return best;
    }
    // A run with no size of its own is taken as the default size 3.
    return 3;
}

long EditPane::QueryStatus(long lCommand) const {
    // Read-only disables every command, the two getters included, though ExecCommand still answers
    // those two.
    if (isReadOnly()) return kDisabled;
    const QTextBlock block = textCursor().block();
    // Alignment and list state come from the cursor's block alone, not from every block of the
    // selection.
    const Qt::Alignment align = block.blockFormat().alignment();
    switch (lCommand) {
        case kBold:
            // Weights from DemiBold up count as bold, so a semi-bold run shows the bold button
            // latched.
            return ToggleStatus([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
        case kItalic:
            return ToggleStatus([](const QTextCharFormat& f) { return f.fontItalic(); });
        case kUnderline:
            return ToggleStatus([](const QTextCharFormat& f) { return f.fontUnderline(); });
        case kOrderedList:
        case kUnorderedList: {
            const QTextList* list = block.textList();
            const bool ordered = lCommand == kOrderedList;
            // Latched only when the block's list is of the button's kind. A bullet item queried
            // with kOrderedList reports kEnabled, and pressing that button switches the list's
            // style.
            return list && IsOrdered(list->format().style()) == ordered ? kLatched : kEnabled;
        }
        case kOutdent:
            // Outdent is available only when there is something to take away: a list, a left
            // margin or an indent level.
            return block.textList() || block.blockFormat().leftMargin() > 0 ||
                           block.blockFormat().indent() > 0
                       ? kEnabled
                       : kDisabled;
        case kIndent:
            return kEnabled;
        case kJustifyLeft:
            return IsLeft(align) ? kLatched : kEnabled;
        case kJustifyCenter:
            return Horizontal(align) == Qt::AlignHCenter ? kLatched : kEnabled;
        case kJustifyRight:
            return Horizontal(align) == Qt::AlignRight || Horizontal(align) == Qt::AlignTrailing ? kLatched
                                                                                                 : kEnabled;
        case kSetForeColor:
        case kSetFontName:
        case kSetFontSize:
            return kEnabled;
        case kGetFontName: {
            // Reports kNinched when the selected runs differ in family, with an unset family
            // counting as the document's default.
            const QList<QTextCharFormat> formats = SelectionFormats();
            for (const QTextCharFormat& f : formats)
                if (FontFamilyOf(f) != FontFamilyOf(formats.first())) return kNinched;
            return kEnabled;
        }
        case kGetFontSize: {
            // Compared as HTML sizes, so a run of 10 points and a run set to size 3 count as the
            // same.
            const QList<QTextCharFormat> formats = SelectionFormats();
            for (const QTextCharFormat& f : formats)
                if (HtmlFontSizeOf(f) != HtmlFontSizeOf(formats.first())) return kNinched;
            return kEnabled;
        }
        default:
            // Commands this pane does not know report kDisabled.
            return kDisabled;
    }
}

// ---- running the commands ----

void EditPane::ChangeCharFormat(const std::function<void(QTextCharFormat&)>& change) {
    QTextCursor cur = textCursor();
    // Without a selection the change goes to the current format, so it applies to what is typed
    // next.
    if (!cur.hasSelection()) {
        QTextCharFormat f = currentCharFormat();
        change(f);
        setCurrentCharFormat(f);
        return;
    }
    // The ranges first: changing a format joins and splits fragments.
    struct Range {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Range> ranges;
    const int start = cur.selectionStart(), end = cur.selectionEnd();
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Fragments cut by the selection's ends are clipped, so only the selected part of a
            // run changes.
            const int from = std::max(start, f.position()), to = std::min(end, f.position() + f.length());
            if (from < to) ranges.push_back({from, to, f.charFormat()});
        }
    QTextCursor edit(document());
    // Each range keeps its own format with only the change applied, so bolding a selection of
    // mixed fonts keeps every font. One edit block makes the whole change a single undo step, and
    // the separate cursor leaves the user's selection as it was.
    edit.beginEditBlock();
    for (Range& r : ranges) {
        change(r.format);
        edit.setPosition(r.from);
        edit.setPosition(r.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(r.format);
    }
    edit.endEditBlock();
    emit DisplayChanged();
}

void EditPane::ChangeBlocks(const std::function<void(QTextCursor&, QTextBlock)>& change) {
    const QTextCursor cur = textCursor();
    QTextCursor edit(document());
    edit.beginEditBlock();
    // Every block from the selection's start through the block holding its end is changed; with no
    // selection that is the cursor's block only. An end lying right at the start of a block
    // includes that block.
    const QTextBlock last = document()->findBlock(cur.selectionEnd());
    for (QTextBlock b = document()->findBlock(cur.selectionStart()); b.isValid(); b = b.next()) {
        edit.setPosition(b.position());
        change(edit, b);
        if (b == last) break;
    }
    edit.endEditBlock();
    emit DisplayChanged();
}

void EditPane::ToggleList(QTextListFormat::Style style) {
    QTextCursor cur = textCursor();
    QTextList* list = cur.block().textList();
    cur.beginEditBlock();
    // Pressing the button of the list's own kind takes the selected items out. The other kind
    // changes the style of the whole list, unselected items included. Outside a list, a new list
    // is made from the cursor's selection. The outer edit block joins all of this into one undo
    // step.
    if (list && IsOrdered(list->format().style()) == IsOrdered(style)) {
        // Off again: the selected items become plain blocks.
        ChangeBlocks([](QTextCursor& c, QTextBlock b) {
            if (QTextList* l = b.textList()) {
                l->remove(b);
                QTextBlockFormat f = b.blockFormat();
                // The block is set back to indent 0, so no indent remains once it has left the
                // list.
                f.setIndent(0);
                c.setBlockFormat(f);
            }
        });
    } else if (list) {
        QTextListFormat f = list->format();
        f.setStyle(style);
        list->setFormat(f);
    } else {
        cur.createList(style);
    }
    cur.endEditBlock();
    emit DisplayChanged();
}

QVariant EditPane::ExecCommand(long lCommand, const QVariant& value) {
    // While read-only, only the two getters answer; every other command is refused and returns an
    // empty value.
    if (isReadOnly() && lCommand != kGetFontName && lCommand != kGetFontSize) return {};
    switch (lCommand) {
        case kBold: {
            // A latched state turns the style off, and an enabled or mixed state turns it on, so a
            // half-bold selection becomes all bold.
            const bool on = QueryStatus(kBold) == kLatched;
            ChangeCharFormat([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Normal : QFont::Bold); });
            break;
        }
        case kItalic: {
            const bool on = QueryStatus(kItalic) == kLatched;
            ChangeCharFormat([on](QTextCharFormat& f) { f.setFontItalic(!on); });
            break;
        }
        case kUnderline: {
            const bool on = QueryStatus(kUnderline) == kLatched;
            ChangeCharFormat([on](QTextCharFormat& f) { f.setFontUnderline(!on); });
            break;
        }
        case kOrderedList:
            ToggleList(QTextListFormat::ListDecimal);
            break;
        case kUnorderedList:
            ToggleList(QTextListFormat::ListDisc);
            break;
        case kIndent:
            ChangeBlocks([](QTextCursor& c, QTextBlock b) {
                QTextBlockFormat f = b.blockFormat();
                // Each press adds 40 to the left margin of every selected block, which BodyHtml
                // writes back as margin-left.
                f.setLeftMargin(f.leftMargin() + kIndentStep);
                c.setBlockFormat(f);
            });
            break;
        case kOutdent:
            ChangeBlocks([](QTextCursor& c, QTextBlock b) {
                QTextBlockFormat f = b.blockFormat();
                // Indent levels go first, then the margin in steps of 40 down to 0 (60 becomes 20,
                // then 0). Only a block with neither leaves its list.
                if (f.indent() > 0) {
                    f.setIndent(f.indent() - 1);
                } else if (f.leftMargin() > 0) {
                    f.setLeftMargin(std::max<qreal>(0, f.leftMargin() - kIndentStep));
                } else if (QTextList* l = b.textList()) {
                    l->remove(b);  // the block format now holds no list
                    return;
                }
                c.setBlockFormat(f);
            });
            break;
        case kJustifyLeft:
        case kJustifyCenter:
        case kJustifyRight: {
            // The alignment is set on every selected block, and kJustifyLeft stores AlignLeft
            // explicitly.
            const Qt::Alignment a = lCommand == kJustifyLeft     ? Qt::AlignLeft
                                    : lCommand == kJustifyCenter ? Qt::AlignHCenter
                                                                 : Qt::AlignRight;
            ChangeBlocks([a](QTextCursor& c, QTextBlock b) {
                QTextBlockFormat f = b.blockFormat();
                f.setAlignment(a);
                c.setBlockFormat(f);
            });
            break;
        }
        case kSetForeColor: {
            // The value is colour text that QColor can read, such as "#FF0000" or a colour name;
            // anything else changes nothing.
            const QColor color(value.toString());
            if (!color.isValid()) return {};
            ChangeCharFormat([color](QTextCharFormat& f) { f.setForeground(color); });
            break;
        }
        case kSetFontName: {
            const QString name = value.toString().trimmed();
            if (name.isEmpty()) return {};
            ChangeCharFormat([name](QTextCharFormat& f) { f.setFontFamilies({name}); });
            break;
        }
        case kSetFontSize: {
            bool ok = false;
            const int n = value.toString().trimmed().toInt(&ok);
            // Anything other than the whole numbers 1 to 7 is ignored.
            if (!ok || n < 1 || n > 7) return {};
            ChangeCharFormat([n](QTextCharFormat& f) {
                // Point and pixel sizes are cleared so that the HTML size is what HtmlFontSizeOf
                // reads back; size 5 is stored as offset 2.
                f.clearProperty(QTextFormat::FontPointSize);
                f.clearProperty(QTextFormat::FontPixelSize);
                f.setProperty(QTextFormat::FontSizeAdjustment, n - 3);
            });
            break;
        }
        case kGetFontName:
            // Both getters answer for the first selected run only; QueryStatus tells whether the
            // selection is mixed.
            return FontFamilyOf(SelectionFormats().first());
        case kGetFontSize:
            return HtmlFontSizeOf(SelectionFormats().first());
        default:
            return {};
    }
    return {};
}

// ---- the text as a body fragment ----

namespace {

// The inline markup of one run of characters: opening and closing tags.
std::pair<QString, QString> RunTags(const QTextCharFormat& f, const QString& family, int size) {
    QString open, close;
    // Each closing tag is put in front of the earlier ones, so the tags close in reverse order: a
    // bold italic run becomes <b><i>text</i></b>. From the outside in, the order is a, font, b, i,
    // u, s, sup, sub.
    auto wrap = [&](const QString& tag, const QString& attrs = {}) {
        open += QLatin1Char('<') + tag + attrs + QLatin1Char('>');
        close.prepend(QStringLiteral("</") + tag + QLatin1Char('>'));
    };
    // A link's own look (the reader draws it blue and underlined) is the
    // browser's to give, not part of the text.
    const bool link = f.isAnchor() && !f.anchorHref().isEmpty() && !IsScriptAddress(f.anchorHref());
    // Such a run is recognised by the palette's link colour; it writes no color attribute and no
    // <u>.
    const bool linkLook =
        f.isAnchor() && f.foreground().color() == QGuiApplication::palette().color(QPalette::Link);
    // A link with an empty or script address is written as plain text that keeps its other
    // formatting.
    if (link) wrap(QStringLiteral("a"), QStringLiteral(" href=\"%1\"").arg(Attr(f.anchorHref())));
    QString font;
    if (!family.isEmpty()) font += QStringLiteral(" face=\"%1\"").arg(Attr(family));
    if (size > 0) font += QStringLiteral(" size=\"%1\"").arg(size);
    if (f.foreground().style() != Qt::NoBrush && !linkLook)
        font += QStringLiteral(" color=\"%1\"").arg(ColorText(f.foreground().color()));
    // A font tag is written only when it carries a face, a size or a colour.
    if (!font.isEmpty()) wrap(QStringLiteral("font"), font);
    if (f.fontWeight() >= QFont::DemiBold) wrap(QStringLiteral("b"));
    if (f.fontItalic()) wrap(QStringLiteral("i"));
    if (f.fontUnderline() && !linkLook) wrap(QStringLiteral("u"));
    if (f.fontStrikeOut()) wrap(QStringLiteral("s"));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) wrap(QStringLiteral("sup"));
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) wrap(QStringLiteral("sub"));
    return {open, close};
}

}  // namespace

namespace {

// The blocks and tables of a frame (the document's, or a table cell's) in
// the stored form: a list's items inside their list, a table as a table.
class BodyWriter {
public:
    QString html;

    void Frame(QTextFrame::iterator it) {
        const QTextList* openList = nullptr;
        auto closeList = [&] {
            if (openList) html += IsOrdered(openList->format().style()) ? "</ol>" : "</ul>";
            openList = nullptr;
        };
        // The pane keeps an empty line after every table and before one
        // that opens the text: its own, not the user's.
        struct Item {
            QTextBlock block;
            QTextTable* table = nullptr;
        };
        // The items are gathered first, so each block can see whether a table stands before or
        // after it.
        std::vector<Item> items;
        for (; !it.atEnd(); ++it) {
            if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame()))
                items.push_back({{}, table});
            else if (it.currentBlock().isValid())
                items.push_back({it.currentBlock(), nullptr});
        }
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].table) {
                closeList();
                Table(items[i].table);
                continue;
            }
            const QTextBlock b = items[i].block;
            // An empty non-list block is dropped when it comes right after a table, or when it is
            // first in the frame and followed by a table.
            const bool beside =
                (i == 0 && i + 1 < items.size() && items[i + 1].table) || (i > 0 && items[i - 1].table);
            if (beside && b.text().isEmpty() && !b.textList()) continue;
            QTextList* list = b.textList();
            // Consecutive items of the same QTextList share one <ol> or <ul>. A different list, a
            // plain block or a table closes it first.
            if (list != openList) {
                closeList();
                if (list) {
                    const QTextListFormat::Style s = list->format().style();
                    html += IsOrdered(s) ? QStringLiteral("<ol") : QStringLiteral("<ul");
                    // Styles other than decimal and disc keep their numbering or bullet through
                    // the type attribute.
                    if (s == QTextListFormat::ListLowerAlpha) html += " type=\"a\"";
                    if (s == QTextListFormat::ListUpperAlpha) html += " type=\"A\"";
                    if (s == QTextListFormat::ListLowerRoman) html += " type=\"i\"";
                    if (s == QTextListFormat::ListUpperRoman) html += " type=\"I\"";
                    if (s == QTextListFormat::ListCircle) html += " type=\"circle\"";
                    if (s == QTextListFormat::ListSquare) html += " type=\"square\"";
                    html += QLatin1Char('>');
                    openList = list;
                }
            }
            Block(b, list != nullptr);
        }
        closeList();
    }

private:
    // A table with its cells' spans, the table's border, spacing, padding,
    // width and alignment, and each cell's vertical alignment.
    void Table(QTextTable* table) {
        const QTextTableFormat tf = table->format();
        html += QStringLiteral("<table");
        // A border is written only when it is drawn, rounded and kept within 1 to 999. Padding is
        // written only when above zero, and spacing always.
        if (tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None)
            html += QStringLiteral(" border=\"%1\"").arg(qBound(1, qRound(tf.border()), 999));
        if (tf.cellPadding() > 0)
            html += QStringLiteral(" cellpadding=\"%1\"").arg(qBound(0, qRound(tf.cellPadding()), 999));
        html += QStringLiteral(" cellspacing=\"%1\"").arg(qBound(0, qRound(tf.cellSpacing()), 999));
        const QTextLength width = tf.width();
        // A percentage width stays within 1 to 100 and a fixed width within 1 to 99999; any other
        // width type writes no width.
        if (width.type() == QTextLength::PercentageLength)
            html += QStringLiteral(" width=\"%1%\"").arg(qBound(1, qRound(width.rawValue()), 100));
        else if (width.type() == QTextLength::FixedLength)
            html += QStringLiteral(" width=\"%1\"").arg(qBound(1, qRound(width.rawValue()), 99999));
        const Qt::Alignment h = Horizontal(tf.alignment());
        if (h == Qt::AlignHCenter)
            html += " align=\"center\"";
        else if (h == Qt::AlignRight || h == Qt::AlignTrailing)
            html += " align=\"right\"";
        html += QLatin1Char('>');
        for (int r = 0; r < table->rows(); ++r) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt returns the spanning cell for every position it covers, so each cell is
                // written only at its top-left position; a cell spanning two columns gives one <td
                // colspan="2">.
                if (!cell.isValid() || cell.row() != r || cell.column() != c) continue;  // spanned
                html += QStringLiteral("<td");
                if (cell.columnSpan() > 1) html += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1) html += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                const QTextCharFormat::VerticalAlignment v = cell.format().verticalAlignment();
                if (v == QTextCharFormat::AlignMiddle) html += " valign=\"middle\"";
                if (v == QTextCharFormat::AlignBottom) html += " valign=\"bottom\"";
                html += QLatin1Char('>');
                // The cell's content is a frame of its own and is written by the same rules,
                // nested tables and lists included.
                Frame(cell.begin());
                html += QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }

    void Block(const QTextBlock& b, bool item) {
        const QTextBlockFormat bf = b.blockFormat();
        // Paragraphs that were stored as such stay paragraphs; typed lines
        // have no spacing, as in the pane.
        const QString tag = item                                            ? QStringLiteral("li")
                            : (bf.topMargin() > 0 || bf.bottomMargin() > 0) ? QStringLiteral("p")
                                                                            : QStringLiteral("div");
        html += QLatin1Char('<') + tag;
        const Qt::Alignment h = Horizontal(bf.alignment());
        if (h == Qt::AlignHCenter)
            html += " align=\"center\"";
        else if (h == Qt::AlignRight || h == Qt::AlignTrailing)
            html += " align=\"right\"";
        else if (h == Qt::AlignJustify)
            html += " align=\"justify\"";
        // List indent levels and margins add up: a margin of 40 with indent 1 gives
        // margin-left:80px.
        const qreal margin = bf.leftMargin() + bf.indent() * kIndentStep;
        if (margin > 0) html += QStringLiteral(" style=\"margin-left:%1px\"").arg(qRound(margin));
        html += QLatin1Char('>');

        const QString text = b.text();
        int pos = 0;
        bool prevSpace = true;  // a blank at the start of a line would vanish
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // A picture is its own fragment. Its length still advances pos, so the last-character
            // test below stays aligned with the block text.
            if (f.isImageFormat()) {
                // The alternative text stands in the picture's place wherever
                // the picture cannot be shown.
                const QString alt = f.stringProperty(QTextFormat::ImageAltText);
                // A picture with a script address is left out whole, its alternative text too.
                if (!IsScriptAddress(f.toImageFormat().name()))
                    html += QStringLiteral("<img src=\"%1\"").arg(Attr(f.toImageFormat().name())) +
                            (alt.isEmpty() ? QString() : QStringLiteral(" alt=\"%1\"").arg(Attr(alt))) +
                            QLatin1Char('>');
                pos += frag.length();
                prevSpace = false;
                continue;
            }
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = !families.isEmpty() ? families.first() : QString();
            // Family and size are written only when the run sets them, so text in the default font
            // gets no face or size attribute.
            const bool hasSize =
                f.hasProperty(QTextFormat::FontSizeAdjustment) || f.hasProperty(QTextFormat::FontPointSize);
            const auto [open, close] = RunTags(f, family, hasSize ? sizeOf(f) : 0);
            QString run;
            for (const QChar c : frag.text()) {
                // pos counts characters across the whole block, so last is true only for its final
                // character, whichever run holds it.
                const bool last = pos == text.size() - 1;
                ++pos;
                // Spaces a browser would collapse are kept as &nbsp;: one after another space, one
                // at the start of the block or after a line break, and one as the block's last
                // character. "a  b" becomes "a &nbsp;b".
                if (c == QLatin1Char(' ')) {
                    run += (prevSpace || last) ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
                    prevSpace = true;
                    continue;
                }
                prevSpace = false;
                if (c == QChar::Nbsp)
                    run += QStringLiteral("&nbsp;");
                else if (c == QChar::LineSeparator)
                    run += QStringLiteral("<br>"), prevSpace = true;
                else if (c == QLatin1Char('&'))
                    run += QStringLiteral("&amp;");
                else if (c == QLatin1Char('<'))
                    run += QStringLiteral("&lt;");
                else if (c == QLatin1Char('>'))
                    run += QStringLiteral("&gt;");
                else if (c == QChar::ObjectReplacementCharacter)
                    continue;
                else
                    run += c;
            }
            html += open + run + close;
        }
        // An empty block still gets a character, so the empty line is written with content.
        if (text.isEmpty()) html += QStringLiteral("&nbsp;");
        html += QStringLiteral("</") + tag + QLatin1Char('>');
    }

public:
    std::function<int(const QTextCharFormat&)> sizeOf;
};

}  // namespace

QString EditPane::BodyHtml() const {
    const QTextDocument* doc = document();
    // Text that is empty or only whitespace gives "", unless it holds an object such as a picture,
    // so a blank description is stored as nothing.
    if (doc->toPlainText().trimmed().isEmpty() &&
        !doc->toPlainText().contains(QChar::ObjectReplacementCharacter))
        return {};
    BodyWriter w;
    // The writer takes sizes through this pane, since HTML sizes are measured against the default
    // font of its document.
    w.sizeOf = [this](const QTextCharFormat& f) { return HtmlFontSizeOf(f); };
    w.Frame(doc->rootFrame()->begin());
    return w.html;
}
