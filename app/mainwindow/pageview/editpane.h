#pragma once
// A pane of the description editor: a rich-text editor that answers the
// toolbar's commands by id (state and execution) and gives its text as a
// clean HTML body fragment, the form a description is stored in.
#include <QImage>
#include <QTextEdit>
#include <QTextListFormat>
#include <QVariant>
#include <functional>

// What the editor window needs of a pane.
class IEditPane {
public:
    virtual ~IEditPane() = default;
    // The state of a command (editcmd::kDisabled ... kNinched).
    virtual long QueryStatus(long lCommand) const = 0;
    // Runs a command; the get commands return the font name or HTML size.
    virtual QVariant ExecCommand(long lCommand, const QVariant& value = {}) = 0;
    // The text as a body fragment; "" for an empty pane.
    virtual QString BodyHtml() const = 0;
    // Shows a stored text; the pane counts as unchanged afterwards.
    virtual void SetBodyHtml(const QString& sHtml) = 0;
    // Every change of the text or its format marks the pane changed.
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool bModified) = 0;
    // Shown but not editable, on a grey ground.
    virtual void SetBrowseMode(bool bBrowse) = 0;
    virtual bool BrowseMode() const = 0;
};

class EditPane : public QTextEdit, public IEditPane {
    Q_OBJECT
public:
    explicit EditPane(QWidget* parent = nullptr);

    // What a picture of this computer (a relative address, one from the
    // root, a file: address) shows: its picture as the site's rule reads
    // it, or a null image where the rule refuses it (a mark stands in its
    // place). A stored text is outside input, so without a reader no such
    // picture is read at all (no device, pipe or file outside the site);
    // inline pictures show as they are, and nothing else a text names (a
    // style sheet) is read.
    using PictureReader = std::function<QImage(const QString& sAddress)>;
    void SetPictureReader(PictureReader reader) { pictures_ = std::move(reader); }

    long QueryStatus(long lCommand) const override;
    QVariant ExecCommand(long lCommand, const QVariant& value = {}) override;
    QString BodyHtml() const override;
    void SetBodyHtml(const QString& sHtml) override;
    bool IsModified() const override;
    void SetModified(bool bModified) override;
    void SetBrowseMode(bool bBrowse) override;
    bool BrowseMode() const override { return isReadOnly(); }

signals:
    // The format at the cursor or the selection may have changed.
    void DisplayChanged();
    // The user put the mouse or a key into the pane.
    void Activated();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A paste, middle-click or drop that brings nothing leaves the text as
    // it is (modTextBoxes::HoldsAnything); all else goes in as before.
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The formats of the selection's characters, or the typing format.
    QList<QTextCharFormat> SelectionFormats() const;
    // Changes the selection's character formats (or the typing format).
    void ChangeCharFormat(const std::function<void(QTextCharFormat&)>& change);
    // Runs `change` on each block of the selection as one undo step.
    void ChangeBlocks(const std::function<void(QTextCursor&, QTextBlock)>& change);
    long ToggleStatus(const std::function<bool(const QTextCharFormat&)>& isOn) const;
    void ToggleList(QTextListFormat::Style style);
    QString FontFamilyOf(const QTextCharFormat& format) const;
    // The HTML font size (1 to 7) of a character format.
    int HtmlFontSizeOf(const QTextCharFormat& format) const;

    // What stands for a picture the pane does not read.
    QImage MissingPicture() const;

    PictureReader pictures_;
};
