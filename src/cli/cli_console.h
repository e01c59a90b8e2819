#pragma once

#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "cli/progress_meter.h"

namespace tessaly {

// How much the terminal is told.
struct ConsoleSettings {
  bool quiet = false;        // errors and the summary only
  bool verbose = false;      // the operation log too
  bool color = true;         // colour error lines on a terminal
  bool interactive = false;  // `err` is a terminal: progress is one redrawn bar
  // The terminal's width in columns; 0: asked of the terminal at each
  // drawing, so a resized window is followed.
  int columns = 0;
};

// Everything a command prints goes through here, from any thread: results
// and the summary on `out`, notes, errors and progress on `err`, the
// operation log to the log file (GBK, as the window shows it) and, with
// --verbose, to `out`. One lock keeps lines whole, and the progress bar is
// wiped before a line and drawn again after it. Control characters are shown
// escaped.
class CliConsole {
 public:
  CliConsole(std::ostream& out, std::ostream& err, ConsoleSettings settings);
  ~CliConsole();
  CliConsole(const CliConsole&) = delete;
  CliConsole& operator=(const CliConsole&) = delete;

  // Sends the operation log to `file` from now on; false (with the reason
  // in `error`) when it cannot be written.
  bool openLogFile(const std::filesystem::path& file, std::string& error);

  bool logsToFile() const { return m_logFile.is_open(); }

  // One operation log line (GBK, ending in "\r\n").
  void logLine(std::string_view gbkLine);
  // The command's own progress notes ("collecting ..."); not with --quiet.
  void note(std::string_view text);
  void error(std::string_view text);
  // Results and the summary, shown even with --quiet.
  void result(std::string_view text);
  // A progress bar on a terminal, otherwise about ten plain lines a run;
  // nothing with --quiet.
  void progress(const ProgressFigures& figures);
  // Removes the bar, so the next line starts on a clean row.
  void endProgress();

 private:
  void wipeBar();
  void drawBar();
  void writeLine(std::ostream& stream, std::string_view text, bool errorColor = false);

  std::ostream& m_out;
  std::ostream& m_err;
  const ConsoleSettings m_settings;
  std::mutex m_mutex;
  std::ofstream m_logFile;
  ProgressMeter m_meter;
  bool m_barShown = false;
  int m_lastPlainTenth = -1;
};

}  // namespace tessaly
