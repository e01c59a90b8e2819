/*
 * Serialises all console output under one mutex. Results go to out; notes, errors and progress go
 * to err; the operation log goes to a file and, with verbose, to out. Progress is a single redrawn
 * bar on a terminal, otherwise a plain line each time the done count crosses a tenth. Every other
 * line first wipes the bar and redraws it afterwards, so the bar stays on the last row.
 */
#include "cli/cli_console.h"

#include <ostream>

#include "cli/terminal_text.h"
#include "shared/path_text.h"

namespace tessaly {

namespace {

// A carriage return followed by erase-to-end-of-line clears the row the bar stands on.
constexpr std::string_view kWipeRow = "\r\033[K";
constexpr std::string_view kRed = "\033[31m";
constexpr std::string_view kPlain = "\033[0m";

}  // namespace

CliConsole::CliConsole(std::ostream& out, std::ostream& err, ConsoleSettings settings)
    : m_out(out), m_err(err), m_settings(settings) {}

CliConsole::~CliConsole() { endProgress(); }

bool CliConsole::openLogFile(const std::filesystem::path& file, std::string& error) {
  std::lock_guard lock(m_mutex);
  // An existing file is truncated. Binary mode writes the GBK lines and their own "\r\n" byte for
  // byte.
  m_logFile.open(file, std::ios::binary | std::ios::trunc);
  if (!m_logFile) error = "cannot write the log file " + utf8FromPath(file);
  return m_logFile.is_open();
}

void CliConsole::logLine(std::string_view gbkLine) {
  std::lock_guard lock(m_mutex);
  if (m_logFile.is_open()) m_logFile << gbkLine << std::flush;
  if (m_settings.verbose) {
    const bool redraw = m_barShown;
    wipeBar();
    m_out << terminalLine(gbkLine) << std::flush;
    if (redraw) drawBar();
  }
}

void CliConsole::note(std::string_view text) {
  // The quiet test comes before the lock because m_settings is const and needs no locking.
  if (m_settings.quiet) return;
  std::lock_guard lock(m_mutex);
  writeLine(m_err, text);
}

void CliConsole::error(std::string_view text) {
  std::lock_guard lock(m_mutex);
  writeLine(m_err, text, true);
}

void CliConsole::result(std::string_view text) {
  std::lock_guard lock(m_mutex);
  writeLine(m_out, text);
}

void CliConsole::progress(const ProgressFigures& figures) {
  if (m_settings.quiet) return;
  std::lock_guard lock(m_mutex);
  const bool due = m_meter.update(figures, ProgressMeter::Clock::now());
  if (m_settings.interactive) {
    if (due) drawBar();
    return;
  }
  // The tenths are integer steps: with total 37 and done 12, 120 / 37 gives 3. A line is printed
  // only when the tenth changes, so a run prints about eleven lines. With total 0 the tenth stays
  // 0 and only the first nonzero done prints.
  const int tenth = figures.total > 0 ? 10 * figures.done / figures.total : 0;
  if (figures.done > 0 && tenth != m_lastPlainTenth) {
    m_lastPlainTenth = tenth;
    m_err << "progress: " << escapeControls(m_meter.figuresText()) << '\n' << std::flush;
  }
}

void CliConsole::endProgress() {
  std::lock_guard lock(m_mutex);
  wipeBar();
}

void CliConsole::wipeBar() {
  if (m_barShown) m_err << kWipeRow << std::flush;
  m_barShown = false;
}

void CliConsole::drawBar() {
  // A zero setting asks the terminal on every draw, so a resized window is followed.
  const int columns = m_settings.columns > 0 ? m_settings.columns : terminalColumns();
  m_err << kWipeRow << escapeControls(m_meter.fittedLine(columns)) << std::flush;
  m_barShown = true;
}

void CliConsole::writeLine(std::ostream& stream, std::string_view text, bool errorColor) {
  const bool redraw = m_barShown;
  wipeBar();
  // Colour is used only when err is an interactive terminal with colour on, so piped error text
  // carries no escape codes.
  const bool colored = errorColor && m_settings.color && m_settings.interactive;
  if (colored) stream << kRed;
  stream << escapeControls(text);
  if (colored) stream << kPlain;
  stream << '\n' << std::flush;
  if (redraw) drawBar();
}

}  // namespace tessaly
