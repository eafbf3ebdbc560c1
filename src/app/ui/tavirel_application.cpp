/*
 * Sets up the application object: its names and version, Qt's Japanese translations, and a notify
 * override that catches exceptions from event delivery and passes them to ExceptionHandler, or
 * prints a line to stderr while none is set.
 */
#include "app/ui/tavirel_application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

bool TTavirelApplication::InstallQtTranslations(QCoreApplication& app) {
  // Qt's own texts (Yes/No, Cancel, the font and folder choosers) in Japanese,
  // whatever the desktop's locale: the program's own texts are Japanese too.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // A translator that did not load is deleted, not installed, and the constructor reports the
    // missing package.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

TTavirelApplication::TTavirelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tavirel"));
  setApplicationDisplayName(QStringLiteral("ほしなぎキャスト"));
  setApplicationVersion(QStringLiteral("1.30b1"));
  if (!InstallQtTranslations(*this))
    std::fputs("tavirel: Qt's Japanese translations (qt6-translations-l10n) are not installed\n", stderr);
}

bool TTavirelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (ExceptionHandler) {
      ExceptionHandler(std::current_exception());
    } else {
      std::fputs("tavirel: unhandled error before the main window existed\n", stderr);
    }
    // The failed event counts as not handled.
    return false;
  }
}
