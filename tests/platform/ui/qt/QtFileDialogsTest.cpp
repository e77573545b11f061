/*
 * Tests how the Qt file-dialog layer turns the program's filter strings into Qt name filters and
 * sets up a QFileDialog from TFileDialogOptions. CaseInsensitivePattern rewrites pattern letters
 * as two-case brackets, and ToQtNameFilters splits "description|patterns|..." pairs and adds those
 * rewritten patterns. The converted filters are then tried on real files with case-sensitive
 * matching, and ConfigureFileDialog is checked for open dialogs, save dialogs and a folder that
 * does not exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/ui/qt/QtFileDialogs.h"

namespace {

TEST(QtFileDialogs, PatternsMatchLettersInEitherCase)
{
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Each ASCII letter becomes a two-case bracket while digits, '?', '-' and bytes outside ASCII
    // pass through, so "*.7z" gives "*.7[zZ]"; "*.*" collapses to "*", a bracket such as "[ch]" is
    // kept as written, and "[xX]" comes out like any other letter.
    const Case cases[] = {
        {"*.ofx", "*.[oO][fF][xX]"},
        {"*.QFX", "*.[qQ][fF][xX]"},
        {"*.*", "*"},
        {"*", "*"},
        {"*.7z", "*.7[zZ]"},
        {"report-??.pdf", "[rR][eE][pP][oO][rR][tT]-??.[pP][dD][fF]"},
        {"*.[ch]", "*.[ch]"},
        {"*.t[xX]t", "*.[tT][xX][tT]"},
        {"*.caf\xC3\xA9", "*.[cC][aA][fF]\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::CaseInsensitivePattern(c.pattern), c.expected) << c.pattern;
}

TEST(QtFileDialogs, FiltersBecomeQtNameFilters)
{
    struct Case {
        std::string filter;
        std::vector<std::string> expected;
    };
    // Each description is followed by its patterns in parentheses: every original pattern, then
    // its two-case form unless that form is already listed, so "Text| *.txt ; *.TXT " gives "*.txt
    // *.[tT][xX][tT] *.TXT" once blanks are trimmed. An empty description leaves only the
    // parentheses, while an empty pattern part or a trailing description without patterns gives no
    // filter.
    const Case cases[] = {
        {"(MS Money, Simply Accounting)|*.OFX;*.ASO;*.OFC|All Files (*.*)|*.*",
         {"(MS Money, Simply Accounting) (*.OFX *.[oO][fF][xX] *.ASO *.[aA][sS][oO] *.OFC *.[oO][fF][cC])",
          "All Files (*.*) (*)"}},
        {"(*.pdf)|*.pdf", {"(*.pdf) (*.pdf *.[pP][dD][fF])"}},
        {"Text| *.txt ; *.TXT ", {"Text (*.txt *.[tT][xX][tT] *.TXT)"}},
        {"|*.csv", {"(*.csv *.[cC][sS][vV])"}},
        {"", {}},
        {"Lonely description", {}},
        {"Empty||PDF|*.pdf|Trailing", {"PDF (*.pdf *.[pP][dD][fF])"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ToQtNameFilters(c.filter), c.expected) << c.filter;
}

// The patterns of a Qt name filter: the blank-separated words inside its
// last parentheses.
QStringList PatternsOf(const std::string& nameFilter)
{
    // Anchored at the end, so only a group that closes the filter counts; a filter without one
    // yields no patterns.
    static const QRegularExpression last(QStringLiteral("\\(([^()]*)\\)$"));
    const QRegularExpressionMatch match = last.match(QString::fromStdString(nameFilter));
    return match.hasMatch() ? match.captured(1).split(' ', Qt::SkipEmptyParts) : QStringList();
}

TEST(QtFileDialogs, ConvertedFiltersFindStatementsWhateverTheLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "f.ofx.bak" and "noext" fit only the catch-all, because a pattern has to match the whole
    // name.
    const char* names[] = {"a.OFX", "b.ofx", "c.Ofx", "d.qif", "e.QIF", "noext", "f.ofx.bak", "g.qfx"};
    for (const char* n : names) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::vector<std::string> filters =
        ui::ToQtNameFilters("Statements|*.ofx;*.QIF|Money|*.Qfx|All Files|*.*");
    ASSERT_EQ(filters.size(), 3u);
    // Strict, case-sensitive matching: only the patterns make it blind to case.
    auto matches = [&](const std::string& filter) {
        QDir d(dir.path());
        return d.entryList(PatternsOf(filter), QDir::Files | QDir::CaseSensitive, QDir::Name);
    };
    EXPECT_EQ(matches(filters[0]), (QStringList{"a.OFX", "b.ofx", "c.Ofx", "d.qif", "e.QIF"}));
    EXPECT_EQ(matches(filters[1]), (QStringList{"g.qfx"}));
    // All eight files, because "All Files|*.*" became the single pattern "*".
    EXPECT_EQ(matches(filters[2]).size(), 8);
}

TEST(QtFileDialogSetup, OpenDialogPicksSeveralExistingFilesFromTheInitialFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFileDialog dialog;
    // Uses Qt's own dialog widget, so the settings below are read back from the configured object
    // itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ui::TFileDialogOptions o;
    o.Title = "Select a transaction file(s)";
    o.Filter = "(MS Money)|*.ofx|All Files|*.*";
    o.InitialFolder = dir.path().toStdString();
    o.DefaultName = "checking.ofx";
    o.DefaultExtension = "QFX";
    ui::ConfigureFileDialog(dialog, o, ui::TFileDialogKind::Open);

    EXPECT_EQ(dialog.windowTitle(), "Select a transaction file(s)");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog.nameFilters(),
              (QStringList{"(MS Money) (*.ofx *.[oO][fF][xX])", "All Files (*)"}));
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // DefaultExtension becomes the default suffix with its letter case kept.
    EXPECT_EQ(dialog.defaultSuffix(), "QFX");
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    // The default name is preselected inside the initial folder.
    EXPECT_TRUE(dialog.selectedFiles().front().endsWith("/checking.ofx"));
}

TEST(QtFileDialogSetup, SaveDialogAsksBeforeOverwritingAndAddsThePdfSuffix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ui::TFileDialogOptions o;
    o.Title = "Save data to...";
    o.Filter = "(*.pdf)|*.pdf";
    // With no InitialFolder set, the folder part of DefaultName is expected to become the dialog's
    // directory.
    o.DefaultName = (dir.path() + "/checking.pdf").toStdString();
    o.DefaultExtension = ".pdf";
    ui::ConfigureFileDialog(dialog, o, ui::TFileDialogKind::Save);

    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    // Overwrite confirmation stays switched on for save dialogs.
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    // A leading dot is removed: ".pdf" becomes "pdf".
    EXPECT_EQ(dialog.defaultSuffix(), "pdf");
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    // The preselected name keeps its plain extension.
    EXPECT_TRUE(dialog.selectedFiles().front().endsWith("/checking.pdf"));
}

TEST(QtFileDialogSetup, MissingInitialFolderIsIgnored)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString before = dialog.directory().path();
    ui::TFileDialogOptions o;
    o.InitialFolder = "/nonexistent/folder/for/the/test";
    ui::ConfigureFileDialog(dialog, o, ui::TFileDialogKind::Open);
    // A folder that does not exist leaves the dialog's directory as it was.
    EXPECT_EQ(dialog.directory().path(), before);
    // An empty Filter gives either no name filters or only the catch-all.
    EXPECT_TRUE(dialog.nameFilters().isEmpty() || dialog.nameFilters() == QStringList{"All Files (*)"});
}

} // namespace
