#include "platform/ui/qt/AboutDialog.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "platform/ui/qt/FixedDialog.h"
#include "platform/ui/qt/LinkLabel.h"
#include "platform/ui/qt/ProgramIcon.h"

namespace ui {

namespace {

void MakeBold(QLabel& label)
{
    QFont f = label.font();
    f.setBold(true);
    label.setFont(f);
}

// The links' look: blue and bold; they underline while hovered.
TLinkLabel* NewLink(const std::string& caption, QWidget* parent)
{
    // Parented to `parent`, so the dialog owns the label and deletes it.
    auto* link = new TLinkLabel(ToQString(caption), parent);
    MakeBold(*link);
    QPalette p = link->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0xFF));
    link->setPalette(p);
    return link;
}

} // namespace

TAboutDialog::TAboutDialog(const TAboutWindowData& data, QWidget* parent)
    : QDialog(parent), FOpenURL(data.OpenURL)
{
    SetUpFixedDialog(*this, QStringLiteral("About"), kClientWidth, kClientHeight);

    Image1 = new QLabel(this);
    Image1->setFixedSize(48, 48);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(PixmapFromBytes(data.IconData));

    laProductName = new QLabel(ToQString(data.ProductName), this);
    MakeBold(*laProductName);
    laVersion = new QLabel(ToQString(data.VersionText), this);

    laCopyright = new TLinkLabel(ToQString(data.Copyright), this);
    laCopyright->SetUnderlineOnHover(false);

    www = NewLink(data.ProductURL, this);
    // The tool tip also serves as the link's hint, because wwwClick reads it back to choose the
    // target.
    www->setToolTip(ToQString(data.ProductHint));
    laQuillmarshURL = NewLink(data.MakerURL, this);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    www->SetClickHandler([this] { wwwClick(*www); });
    laQuillmarshURL->SetClickHandler([this] { wwwClick(*laQuillmarshURL); });
    // The copyright line leads where the maker link does.
    laCopyright->SetClickHandler([this] { wwwClick(*laQuillmarshURL); });

    // The copyright line goes under the version rather than beside the
    // name: the desktop's fonts are wider than the window has room for.
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(laProductName);
    names->addWidget(laVersion);
    names->addWidget(laCopyright, 0, Qt::AlignLeft);
    names->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(names, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addSpacing(6);
    root->addWidget(www, 0, Qt::AlignLeft);
    root->addWidget(laQuillmarshURL, 0, Qt::AlignLeft);
    root->addStretch();
    root->addLayout(buttons);
}

void TAboutDialog::wwwClick(const TLinkLabel& label)
{
    const std::string caption = label.text().toStdString();
    const std::string hint = label.toolTip().toStdString();
    // With no OpenURL in the data, a click does nothing.
    if (FOpenURL)
        FOpenURL(LinkTarget(caption, hint));
}

void TQtAboutWindowFactory::ShowAboutWindow(const TAboutWindowData& data)
{
    // The dialog and its copy of OpenURL are destroyed when exec returns.
    TAboutDialog dialog(data, FParent);
    dialog.exec();
}

} // namespace ui
