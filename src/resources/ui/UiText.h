#pragma once

#include <QString>
#include <string_view>

#include "resources/TextMarks.h"

namespace tamrisk {

// The language the window shows its texts in; Japanese, the source, until SetUiLanguage says
// otherwise. kLanguageJapanese / kLanguageEnglish (app/Settings.h).
int UiLanguage();
// Shows the window's texts in `language` from now on: English installs the translation built
// into the program, Japanese removes it (the texts are then their sources). False, with the
// window left Japanese, when the translation cannot be loaded. Qt's own texts (its dialogs'
// buttons) follow: Japanese gets Qt's Japanese translation where Debian installed it.
bool SetUiLanguage(int language);

// A marked text (QT_TRANSLATE_NOOP("Tamrisk", ...)) in the window's language; in Japanese the
// source byte for byte. Every text of the window reaches Qt through this.
QString UiText(std::string_view source);
// A marked text in `language`, whatever the window's language is.
QString UiTextIn(int language, std::string_view source);
// The same as UiText for the core's text builders.
TextLookup UiLookup();

}  // namespace tamrisk
