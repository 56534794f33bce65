/*
 * Shows the program's file dialogs with Qt. Request filters become Qt name filters (a description
 * followed by blank-separated patterns in parentheses). run sets up one QFileDialog for opening or
 * saving and returns the first chosen file as UTF-8.
 */
#include "common/qt/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace ostrel {
namespace {

QString to_qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qt_patterns(const std::string& pattern) {
  QStringList patterns;
  // Patterns are split on ";" and trimmed, and "*.*" becomes "*", so "*.txt; *.*" gives "*.txt *".
  for (const QString& one : to_qt(pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString trimmed = one.trimmed();
    patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
  }
  return patterns.join(QLatin1Char(' '));
}

std::optional<std::string> run(QWidget* parent, const FileDialogRequest& request, bool save) {
  QFileDialog dialog(parent != nullptr ? parent : QApplication::activeWindow(),
                     to_qt(request.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile lets the dialog accept a name that does not exist yet, even when opening; saving never
  // asks before overwriting.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (save) {
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.default_extension.empty())
      dialog.setDefaultSuffix(to_qt(request.default_extension));
  }
  const QStringList filters = qt_name_filters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filter_index counts from 1; outside 1 to the filter count, the first filter is selected.
    const int index = request.filter_index >= 1 && request.filter_index <= filters.size()
                          ? request.filter_index
                          : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  // An empty or "." folder means the process's current folder.
  const QString folder = request.initial_folder.empty() || request.initial_folder == "."
                             ? QDir::currentPath()
                             : to_qt(request.initial_folder);
  dialog.setDirectory(folder);
  if (!request.file_name.empty()) dialog.selectFile(to_qt(request.file_name));
  // Cancel, or an accept with no selection, gives nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace

QStringList qt_name_filters(std::string_view filter) {
  QStringList filters;
  for (const FilterPair& pair : filter_pairs(filter)) {
    QString description = to_qt(pair.description).trimmed();
    // A description that already ends with "(...)" loses it, so "Text (*.txt)" with pattern
    // "*.txt;*.csv" becomes "Text (*.txt *.csv)" rather than repeating the list.
    if (description.endsWith(QLatin1Char(')'))) {
      const qsizetype open = description.lastIndexOf(QLatin1Char('('));
      if (open >= 0) description = description.left(open).trimmed();
    }
    const QString patterns = qt_patterns(pair.pattern);
    filters << (patterns.isEmpty()
                    ? description
                    : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return filters;
}

std::optional<std::string> QtFileDialogs::open_file(const FileDialogRequest& request) {
  return run(parent_, request, false);
}

std::optional<std::string> QtFileDialogs::save_file(const FileDialogRequest& request) {
  return run(parent_, request, true);
}

std::string LineEditTextBox::text() const { return edit_->text().toStdString(); }

void LineEditTextBox::set_text(std::string_view text) { edit_->setText(to_qt(text)); }

}  // namespace ostrel
