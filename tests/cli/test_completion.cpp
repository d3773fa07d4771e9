// The shell completion is made from the option tables --help shows: every
// command and each of its options completes in bash, and the zsh script
// names them all.
#include "cliTestKitchen.h"

#include "qstringPrint.h"
#include "testFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// What bash completes after the words aLine, with the script sourced.
QStringList BashCompletes(const QString &aScript, const QString &aLine) {
  QProcess bash;
  bash.start("bash", {"-c", QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); "
                                           "_tolv; printf '%s\\n' \"${COMPREPLY[@]}\"")
                               .arg(aScript, aLine)});
  EXPECT_TRUE(bash.waitForFinished(20000));
  EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
  return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The options a command's --help lists ("-o, --output <path>" and the like).
QStringList HelpOptions(const QString &aCommand) {
  const TToolRun help = Tolv({aCommand, "--help"});
  QStringList opts;
  static const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--?[a-z][a-z-]*)"));
  for (const QString &line : help.Out.split('\n'))
    if (line.startsWith("  -"))
      for (auto m = option.globalMatch(line.section(QStringLiteral("  "), 1, 1)); m.hasNext();)
        opts << m.next().captured(1);
  return opts;
}

TEST(Completion, BashAndZshCompleteEveryCommandAndOptionOfTheHelp) {
  QTemporaryDir dir;
  const TToolRun bash = Tolv({"--completion", "bash"});
  ASSERT_EQ(bash.Code, 0) << bash.Err.toStdString();
  const QString script = dir.filePath("tolv");
  tolvtest::WriteFileBytes(script, bash.Out.toUtf8());
  const TToolRun zsh = Tolv({"--completion", "zsh"});
  ASSERT_EQ(zsh.Code, 0);
  EXPECT_TRUE(zsh.Out.startsWith("#compdef tolv\n"));

  const QStringList commands = BashCompletes(script, "tolv ''");
  const TToolRun help = Tolv({"--help"});
  QStringList listed;
  for (const QString &line : help.Out.section("Commands:\n", 1).section("\n\n", 0, 0).split('\n', Qt::SkipEmptyParts))
    listed << line.trimmed().section(' ', 0, 0);
  ASSERT_GE(listed.size(), 10);
  for (const QString &c : listed) {
    SCOPED_TRACE(c.toStdString());
    EXPECT_TRUE(commands.contains(c)) << commands.join(' ').toStdString();
    const QStringList options = HelpOptions(c);
    ASSERT_FALSE(options.isEmpty());
    const QStringList completed = BashCompletes(script, QStringLiteral("tolv %1 -").arg(c));
    for (const QString &o : options) {
      EXPECT_TRUE(completed.contains(o)) << o.toStdString() << " not in " << completed.join(' ').toStdString();
      EXPECT_TRUE(zsh.Out.contains(o)) << o.toStdString();
    }
  }
  EXPECT_EQ(BashCompletes(script, "tolv exp"), QStringList{"export"});
}

} // namespace
