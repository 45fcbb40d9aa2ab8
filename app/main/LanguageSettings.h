#pragma once

#include <QLocale>
#include <QString>

// The stored language and the translation it selects.
namespace nsUpdater {

inline const QString LanguageKey = QStringLiteral("Language");
inline const QString LanguageFrench = QStringLiteral("FRENCH");
inline const QString LanguageEnglish = QStringLiteral("ENGLISH");
inline const QString FrenchTranslationResource = QStringLiteral(":/Languages/MovraMaintenanceTool_fr_CA.qm");
// Qt's own texts (standard buttons, file dialogs, network errors) in the
// same language, from the translations that come with Qt. Canadian French
// finds Qt's "fr" files.
inline const QLocale FrenchLocale = QLocale(QLocale::French, QLocale::Canada);
inline const QString QtTranslationName = QStringLiteral("qtbase");

} // namespace nsUpdater
