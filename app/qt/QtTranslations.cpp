#include "app/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>

TQtTranslations::TQtTranslations()
{
    services::GetTranslator().Translate(this);
}

TQtTranslations::~TQtTranslations()
{
    services::GetTranslator().RemoveForm(this);
    if (!FInstalled.empty())
        QCoreApplication::removeTranslator(&FCatalogue);
}

void TQtTranslations::Translate(std::uint16_t, const std::string&)
{
    // Qt's texts come from its own catalogue, not from the language file.
}

void TQtTranslations::PostTranslate()
{
    const std::string language = services::GetTranslator().Language();
    if (language == FInstalled)
        return;
    if (!FInstalled.empty())
        QCoreApplication::removeTranslator(&FCatalogue);
    FInstalled.clear();
    if (language.empty() || language == "default")
        return;
    // "en-ca" is the locale en_CA; "qt_<locale>" gathers the catalogues of
    // Qt's modules.
    QString name = QString::fromStdString(language);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!FCatalogue.load(QLocale(name), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    if (QCoreApplication::installTranslator(&FCatalogue))
        FInstalled = language;
}
