#include "app/mainwindow/dialogs/frmCreateNewProject.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <exception>
#include <filesystem>

#include "app/mainwindow/dialogs/dialogparts.h"
#include "app/mainwindow/widgets/messagebox.h"
#include "app/mainwindow/widgets/waitcursor.h"
#include "app/store/elements/projectdata.h"
#include "app/store/errorlog.h"
#include "app/store/folderidentity.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "controls/twips.h"
#include "controls/widgets/zvpanel.h"
#include "picker/zvadvanceddialog.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace {

bool FolderExists(const QString& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path.toStdString(), ec);
}

QPushButton* BrowseButton(QWidget* parent, int index) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QStringLiteral("cmdBrowse%1").arg(index));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setAutoDefault(false);
    b->setFixedWidth(zvcomctl::TwipsToPixels(375) + 8);
    b->setToolTip(QStringLiteral("Browse for the folder"));
    return b;
}

}  // namespace

ProjectSettingsDialog::ProjectSettingsDialog(const QString& sFormName, const QString& sCaption,
                                             const QString& sHeading, QWidget* parent)
    : QDialog(parent), sFormName_(sFormName) {
    setObjectName(sFormName);
    setWindowTitle(sCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* illustration = new QLabel(this);
    illustration->setObjectName(QStringLiteral("picIllustration5"));
    illustration->setPixmap(dialogparts::Illustration(
        QSize(zvcomctl::TwipsToPixels(2085), zvcomctl::TwipsToPixels(3135)), QStringLiteral("NEWDOCPROJ")));
    illustration->setAlignment(Qt::AlignTop);

    auto* heading = new QLabel(sHeading, this);
    heading->setObjectName(QStringLiteral("lblDescr17"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);

    txtNameOfProject = dialogparts::ProjectField(this, QStringLiteral("txtNameOfProject"));
    txtRootLocation = dialogparts::ProjectField(this, QStringLiteral("txtRootLocation"));
    txtDocumentationFolder = dialogparts::ProjectField(this, QStringLiteral("txtDocumentationFolder"));
    txtNameOfProject->setMinimumWidth(zvcomctl::TwipsToPixels(3735));
    auto* lblName = new QLabel(QStringLiteral("Name of Project:"), this);
    lblName->setObjectName(QStringLiteral("lblDescr1"));
    lblName->setBuddy(txtNameOfProject);
    auto* lblRoot = new QLabel(QStringLiteral("Root location of website:"), this);
    lblRoot->setObjectName(QStringLiteral("lblDescr3"));
    lblRoot->setBuddy(txtRootLocation);
    auto* lblDocs = new QLabel(QStringLiteral("Folder to contain documentation:"), this);
    lblDocs->setObjectName(QStringLiteral("lblDescr2"));
    lblDocs->setBuddy(txtDocumentationFolder);
    QPushButton* browseRoot = BrowseButton(this, 1);
    QPushButton* browseDocs = BrowseButton(this, 0);
    cmdBrowseDocs = browseDocs;
    lblDocumentationNote = new QLabel(this);
    lblDocumentationNote->setObjectName(QStringLiteral("lblDocumentationNote"));
    lblDocumentationNote->setWordWrap(true);
    lblDocumentationNote->hide();

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdNav0"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdNav1"));
    cancel->setAutoDefault(false);
    for (QPushButton* b : {ok, cancel}) b->setMinimumWidth(zvcomctl::TwipsToPixels(1092));

    ZVAdvancedDialog1 = new ZVAdvancedDialog(this);
    ZVAdvancedDialog1->setObjectName(QStringLiteral("ZVAdvancedDialog1"));
    ZVAdvancedDialog1->hide();

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    fields->addWidget(lblName, 0, 0, 1, 2);
    fields->addWidget(txtNameOfProject, 1, 0, 1, 2);
    fields->setRowMinimumHeight(2, 8);
    fields->addWidget(lblRoot, 3, 0, 1, 2);
    fields->addWidget(txtRootLocation, 4, 0);
    fields->addWidget(browseRoot, 4, 1);
    fields->setRowMinimumHeight(5, 8);
    fields->addWidget(lblDocs, 6, 0, 1, 2);
    fields->addWidget(txtDocumentationFolder, 7, 0);
    fields->addWidget(browseDocs, 7, 1);
    fields->addWidget(lblDocumentationNote, 8, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(heading);
    right->addWidget(dialogparts::SeparatorLine(this));
    right->addSpacing(6);
    right->addLayout(fields);
    right->addStretch(1);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(12, 8, 12, 12);
    top->setSpacing(14);
    top->addWidget(illustration);
    top->addLayout(right, 1);
    top->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtNameOfProject, txtRootLocation);
    setTabOrder(txtRootLocation, browseRoot);
    setTabOrder(browseRoot, txtDocumentationFolder);
    setTabOrder(txtDocumentationFolder, browseDocs);
    setTabOrder(browseDocs, ok);
    setTabOrder(ok, cancel);

    connect(ok, &QPushButton::clicked, this, [this] { cmdNav_Click(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdNav_Click(1); });
    connect(browseDocs, &QPushButton::clicked, this, [this] { cmdBrowse_Click(0); });
    connect(browseRoot, &QPushButton::clicked, this, [this] { cmdBrowse_Click(1); });
    adjustSize();
    zvcomctl::CentreOnScreen(*this);
}

QString ProjectSettingsDialog::ProjectName() const {
    return txtNameOfProject->text().trimmed();
}
QString ProjectSettingsDialog::DocumentationFolder() const {
    return txtDocumentationFolder->text().trimmed();
}
QString ProjectSettingsDialog::RootLocation() const {
    return txtRootLocation->text().trimmed();
}

zv::MsgResult ProjectSettingsDialog::Ask(const zv::Message& message) const {
    if (asker_) return asker_(message);
    QMessageBox box(const_cast<ProjectSettingsDialog*>(this));
    modMessageBox::Fill(box, message);
    box.setDefaultButton(QMessageBox::No);
    return modMessageBox::ResultOf(box.exec());
}

bool ProjectSettingsDialog::CheckFields() {
    struct Check {
        bool fails;
        const char* title;
        const char* text;
        QLineEdit* focus;
    };
    const QString name = ProjectName();
    const QString docs = DocumentationFolder();
    const QString root = RootLocation();
    // Evaluated in order; the first failure stops.
    const auto checks = {
        Check{name.isEmpty(), "Missing Projectname!", "Please enter a name for this project.",
              txtNameOfProject},
        // The name becomes a key of the project list in the registry, where
        // "\" separates keys: "\Site" or "A\\B" cannot be recorded, and
        // "Site\" would share the key of the project "Site". One "\" inside
        // the name ("Mine\Yours") is a key below another and loses nothing.
        Check{name.startsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('\\')) ||
                  name.contains(QLatin1String("\\\\")),
              "Invalid Projectname!",
              "The name of a project cannot begin or end with the character \"\\\", nor hold two of "
              "them in a row.\n\nPlease enter another name for this project.",
              txtNameOfProject},
        Check{docs.isEmpty(), "Missing Documentationfolder!",
              "Please select the folder that you wish to contain the documentation for this project.",
              txtDocumentationFolder},
        Check{!docs.isEmpty() && !FolderExists(docs), "Folder Does Not Exist!",
              "The path to the folder which you wish to contain your documentation does not exist!\n\n"
              "This folder must exist.\n\nPlease create the folder, or select an existing one.",
              txtDocumentationFolder},
        Check{root.isEmpty(), "Missing Website!",
              "Please select the root location of the website that you wish to document.", txtRootLocation},
        Check{!root.isEmpty() && !FolderExists(root), "Folder Does Not Exist!",
              "The path to the folder which should contain your website does not exist!\n\n"
              "This folder must exist.\n\nPlease select the correct folder.",
              txtRootLocation},
        // Where the documentation folder cannot be changed (Properties), the
        // site's folder is the field to change.
        Check{store::FoldersOverlap(docs.toStdString(), root.toStdString()), store::kFolderInsideSiteTitle,
              store::kFolderInsideSiteText,
              txtDocumentationFolder->isReadOnly() ? txtRootLocation : txtDocumentationFolder},
    };
    for (const Check& c : checks) {
        if (!c.fails) continue;
        zv::ShowMessage(c.text, zv::MsgIcon::Information, zv::MsgButtons::Ok, c.title);
        c.focus->setFocus();
        return false;
    }
    return true;
}

void ProjectSettingsDialog::cmdNav_Click(int index) {
    try {
        if (index == 1) {
            reject();
            return;
        }
        // The fields as they will be used, also when OK came by Enter.
        for (QLineEdit* e : {txtNameOfProject, txtRootLocation, txtDocumentationFolder})
            e->setText(e->text().trimmed());
        if (!CheckFields()) return;
        if (Commit()) accept();
    } catch (const std::exception& e) {
        modMain::LogError(sFormName_.toStdString(), "cmdNav_Click(" + std::to_string(index) + ")", e);
    }
}

void ProjectSettingsDialog::cmdBrowse_Click(int index) {
    try {
        // The picker's answer replaces the field, also the empty one of a
        // cancelled picker.
        const QString folder = ZVAdvancedDialog1->GetDirectory();
        (index == 0 ? txtDocumentationFolder : txtRootLocation)->setText(folder);
    } catch (const std::exception& e) {
        modMain::LogError(sFormName_.toStdString(), "cmdBrowser_Click(" + std::to_string(index) + ")", e);
    }
}

// ---- new project ----------------------------------------------------------------

frmCreateNewProject::frmCreateNewProject(QWidget* parent)
    : ProjectSettingsDialog(QStringLiteral("frmCreateNewProject"), QStringLiteral("Create New Project"),
                            QStringLiteral("Create a New Documentation Project"), parent) {}

frmCreateNewProject::Choice frmCreateNewProject::Run() {
    choice_ = Choice::Cancelled;
    exec();
    return choice_;
}

bool frmCreateNewProject::Commit() {
    // A folder that holds a project already: open that one, or choose again.
    // The existing project is never replaced.
    const QString existing =
        QDir(DocumentationFolder()).filePath(QString::fromLatin1(modDBFunctions::kProjectFileName));
    if (QFileInfo::exists(existing) && QFileInfo(existing).size() == 0) {
        // An empty file is no project: nothing to open, and never replaced.
        zv::Message m;
        m.caption = "File Exists";
        m.text =
            "The folder which you wish to contain your documentation already holds an empty file of the "
            "project's name, which is no project:\n\n" +
            existing.toStdString() + "\n\nChoose another folder, or move that file away.";
        m.icon = zv::MsgIcon::Information;
        Ask(m);
        txtDocumentationFolder->setFocus();
        return false;
    }
    if (QFileInfo::exists(existing)) {
        zv::Message m;
        m.caption = "Project Exists!";
        m.text = "The folder which you wish to contain your documentation already holds a project:\n\n" +
                 existing.toStdString() + "\n\nDo you want to open that project instead?";
        m.icon = zv::MsgIcon::Question;
        m.buttons = zv::MsgButtons::YesNo;
        if (Ask(m) != zv::MsgResult::Yes) {
            txtDocumentationFolder->setFocus();
            return false;
        }
        sExisting_ = existing;
        choice_ = Choice::OpenExisting;
        return true;
    }
    choice_ = Choice::Create;
    return true;
}

// ---- properties -----------------------------------------------------------------

frmProperties::frmProperties(const store::Project& project, QWidget* parent)
    : ProjectSettingsDialog(QStringLiteral("frmProperties"), QStringLiteral("Project Properties"),
                            QStringLiteral("Project Properties"), parent),
      project_(project) {
    try {
        LoadProjectProperties();
    } catch (const std::exception& e) {
        modMain::LogError("frmProperties", "Form_Load", e);
    }
}

void frmProperties::LoadProjectProperties() {
    // The documentation is written beside the project file, wherever the
    // file was copied or moved to: that folder is shown, and is changed only
    // by moving the file.
    const std::string here = project_.Folder();
    txtDocumentationFolder->setText(QString::fromStdString(here));
    txtDocumentationFolder->setReadOnly(true);
    cmdBrowseDocs->setEnabled(false);
    std::string note =
        "The project file lies in this folder; the website is written into its HTML folder and the Word "
        "document into its Word folder. To document into another folder, move the project file there.";
    db::Connection cn;
    project_.Open(cn);
    projectdata::ProjectProperties p;
    if (projectdata::LoadProjectProperties(cn, project_.SiteID(), p)) {
        txtNameOfProject->setText(QString::fromStdString(p.sName));
        txtRootLocation->setText(QString::fromStdString(p.sRootFolder));
        sStoredDocumentationFolder_ = p.sDocumentationFolder;
        // The folder the project records (where it was made, or where an
        // earlier build's Properties set it) is not where it is documented.
        const std::string& recorded = p.sDocumentationFolder;
        if (!recorded.empty() && !(store::FolderWithin(recorded, here) && store::FolderWithin(here, recorded)))
            note += "\n\nThe project records \"" + recorded +
                    "\" as its documentation folder; nothing is written there: the documentation goes beside "
                    "the project file.";
    }
    lblDocumentationNote->setText(QString::fromStdString(note));
    lblDocumentationNote->show();
    adjustSize();
}

bool frmProperties::Launch(QWidget* parent, const store::Project& project) {
    frmProperties dlg(project, parent);
    dlg.exec();
    return dlg.Saved();
}

bool frmProperties::Commit() {
    WaitCursor wait;
    db::Connection cn;
    project_.Open(cn);
    // The documentation folder the row holds stays as it was (an empty one,
    // which no scan writes, becomes the folder the documentation goes to).
    const std::string docs =
        sStoredDocumentationFolder_.empty() ? project_.Folder() : sStoredDocumentationFolder_;
    projectdata::SaveProjectProperties(cn, project_.SiteID(),
                                       {ProjectName().toStdString(), docs, RootLocation().toStdString()});
    bSaved_ = true;
    return true;
}
