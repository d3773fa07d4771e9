#pragma once
// Environment variables set for the length of a test and put back after.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tolvtest {

class TScopedEnv {
public:
  TScopedEnv() = default;
  ~TScopedEnv() { Restore(); }
  Q_DISABLE_COPY_MOVE(TScopedEnv)

  // Sets the variable (a path: in the file system's encoding).
  void Set(const char *aName, const QString &aValue) {
    std::optional<QByteArray> old;
    if (qEnvironmentVariableIsSet(aName))
      old = qgetenv(aName);
    fOld.emplace_back(QByteArray(aName), std::move(old));
    qputenv(aName, QFile::encodeName(aValue));
  }
  // Puts back every variable as it was before the first Set, newest first.
  void Restore() {
    for (auto it = fOld.rbegin(); it != fOld.rend(); ++it) {
      if (it->second)
        qputenv(it->first.constData(), *it->second);
      else
        qunsetenv(it->first.constData());
    }
    fOld.clear();
  }

  // The program's data folder (aRoot/pdd/), configuration (aRoot/tolvane.ini)
  // and temp folder (aRoot/tmp, made here) inside aRoot, as a whole run of
  // the program finds them.
  void PointProgramInto(const QString &aRoot) {
    Set("TOLVANE_DATA_DIR", aRoot + QStringLiteral("/pdd/"));
    Set("TOLVANE_CONFIG", aRoot + QStringLiteral("/tolvane.ini"));
    QDir(aRoot).mkpath(QStringLiteral("tmp"));
    Set("TMPDIR", aRoot + QStringLiteral("/tmp"));
  }

private:
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> fOld;
};

} // namespace tolvtest
