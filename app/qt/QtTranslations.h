#pragma once
// Qt's own texts (the buttons of message boxes, the file and print dialogs)
// in the program's language: Qt's translation catalogue of the language the
// translator has chosen is installed into the application, and replaced
// whenever the language changes. English (the "default" language, or one Qt
// has no catalogue for) leaves Qt's own texts as they are.
//
// Registered with the translator for its lifetime; needs a QCoreApplication.
// User-interface thread only.

#include <QTranslator>

#include <string>

#include "services/Translator.h"

class TQtTranslations : public services::ITranslatable {
public:
    TQtTranslations();
    ~TQtTranslations();
    TQtTranslations(const TQtTranslations&) = delete;
    TQtTranslations& operator=(const TQtTranslations&) = delete;

    void Translate(std::uint16_t key, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TQtTranslations"; }
    // Loads the catalogue of the translator's current language.
    void PostTranslate() override;

    // The language whose catalogue is installed; empty when none is.
    const std::string& InstalledLanguage() const { return FInstalled; }

private:
    QTranslator FCatalogue;
    std::string FInstalled;
};
