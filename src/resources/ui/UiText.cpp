/*
 * Holds the window's language and turns Japanese source texts into it through Qt's translators.
 * SetUiLanguage swaps the installed translators and records the language; UiText then asks the
 * application, so a text fetched earlier keeps its old language until it is fetched again.
 * UiTextIn reaches the other language without touching what is installed.
 */
#include "resources/ui/UiText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <string>

#include "app/Settings.h"

namespace tamrisk {

namespace {

int g_uiLanguage = kLanguageJapanese;

// Installed while the window is English (ours) or Japanese (Qt's own texts).
std::unique_ptr<QTranslator>& OwnTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
std::unique_ptr<QTranslator>& QtTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void Remove(std::unique_ptr<QTranslator>& translator) {
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}

}  // namespace

int UiLanguage() {
    return g_uiLanguage;
}

bool SetUiLanguage(int language) {
    Remove(OwnTranslator());
    Remove(QtTranslator());
    bool loaded = true;
    if (language == kLanguageEnglish) {
        auto own = std::make_unique<QTranslator>();
        loaded = own->load(QStringLiteral(":/i18n/tamrisk_en.qm"));
        if (loaded) {
            // Installing does not take ownership, so the translator is kept in the static holder
            // until the next switch.
            QCoreApplication::installTranslator(own.get());
            OwnTranslator() = std::move(own);
        }
    }
    // When the English file does not load, the window falls back to Japanese and the caller gets
    // false.
    g_uiLanguage = loaded ? language : kLanguageJapanese;
    if (g_uiLanguage == kLanguageJapanese) {
        auto qt = std::make_unique<QTranslator>();
        // Failing here does not change the result: only Qt's own texts stay untranslated.
        if (qt->load(QStringLiteral("qtbase_ja"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            QtTranslator() = std::move(qt);
        }
    }
    return loaded;
}

QString UiText(std::string_view source) {
    // translate() wants a NUL-terminated source; a view need not end at one.
    const std::string text(source);
    return QCoreApplication::translate(kTextContext, text.c_str());
}

QString UiTextIn(int language, std::string_view source) {
    if (language == g_uiLanguage) {
        return UiText(source);
    }
    const std::string text(source);
    if (language == kLanguageEnglish) {
        // A local translator, never installed, so the window's texts are unaffected; a missing
        // translation falls through to the source.
        QTranslator english;
        if (english.load(QStringLiteral(":/i18n/tamrisk_en.qm"))) {
            const QString translated = english.translate(kTextContext, text.c_str());
            if (!translated.isEmpty()) {
                return translated;
            }
        }
    }
    return QString::fromUtf8(text);
}

// The lookup captures no language: each call uses the one set at that moment.
TextLookup UiLookup() {
    return [](std::string_view source) { return UiText(source).toStdString(); };
}

}  // namespace tamrisk
