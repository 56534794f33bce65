// The boxes that the table of definition fields names: each shows its value of the current
// copy, and the boxes that take their value back store what the user types or chooses.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <initializer_list>

#include "common/number_format.h"
#include "kestrel/definition/definition_field_table.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

// The view's length is passed along with its data, so the name is read without needing a
// terminating null.
QString qname(std::string_view name) { return QString::fromUtf8(name.data(), name.size()); }

// Calls `run` with every box the table names, with the value it shows.
template <typename Run>
void for_each_field_box(Run run) {
  // A value can name a second box as well as its first, so `run` may be called twice for one
  // value, once per name; an empty name is skipped rather than looked up.
  for (const definition_line& line : definition_lines())
    for (const definition_value& value : line.entries())
      for (std::string_view name : {value.box.name, value.box.second_name})
        if (!name.empty()) run(qname(name), value);
}

// How the value is shown depends on the widget's actual type, tried in this order; a widget of any
// other type is left as it is. QAbstractButton covers both check boxes and radio buttons.
void show_value(QWidget* box, const definition_value& value, const inversion_definition& d) {
  if (auto* text = qobject_cast<QLineEdit*>(box))
    show_text(text, QString::fromStdString(box_text(value, d)));
  else if (auto* list = qobject_cast<QComboBox*>(box))
    show_index(list, box_item(value, d));
  else if (auto* check = qobject_cast<QAbstractButton*>(box))
    show_checked(check, box_checked(value, d));
}

}  // namespace

// Only the given page's children are searched, so boxes on other pages are skipped and this can be
// called for one page at a time; the values come from current_.
void Form_mag3d::show_field_boxes(const QWidget* page) {
  for_each_field_box([&](const QString& name, const definition_value& value) {
    if (auto* box = page->findChild<QWidget*>(name)) show_value(box, value, current_);
  });
}

// The handlers keep references to the table's value and access entries, so those entries have to
// stay alive for as long as the boxes can emit signals.
void Form_mag3d::connect_field_boxes() {
  for_each_field_box([this](const QString& name, const definition_value& value) {
    // Such boxes are filled by show_field_boxes but never write back.
    if (value.box.takes == box_takes::nothing) return;
    // The whole form is searched; if no box has this name, the null result fails every cast below
    // and nothing is connected.
    QWidget* box = findChild<QWidget*>(name);
    const value_access& access = value.access;
    if (auto* text = qobject_cast<QLineEdit*>(box)) {
      // Text fields take the raw text on each change; other kinds go through the number parser.
      if (access.kind == value_kind::text)
        on(text, &QLineEdit::textChanged,
           [this, text, &access] { access.set_text(current_, text->text().toStdString()); });
      else
        on(text, &QLineEdit::textChanged, [this, text, &value] {
          // Text that does not parse, such as a half-typed "-", leaves the stored value untouched
          // until a full number is typed.
          if (const auto number = parse_number(text->text().toStdString()))
            take_box_number(value, current_, *number);
        });
    } else if (auto* list = qobject_cast<QComboBox*>(box)) {
      // The stored number is the item's position in the list, not any item data; a cleared list
      // reports -1.
      on(list, &QComboBox::currentIndexChanged,
         [this, list, &access] { access.set_number(current_, list->currentIndex()); });
    } else if (auto* check = qobject_cast<QAbstractButton*>(box)) {
      // Stored as 1 when checked and 0 when not.
      on(check, &QAbstractButton::toggled,
         [this, check, &access] { access.set_number(current_, check->isChecked() ? 1 : 0); });
    }
  });
}

}  // namespace ostrel::kestrel::ui
