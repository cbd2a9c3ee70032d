#pragma once
// Data-aware controls: an edit field and a combo box that show one field of the current record
// of a data source's data set and write the user's text into it when the edit is finished, and
// the navigator with the buttons (and keys) that move through, edit, post and refresh the data set.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/db/DataSource.h"
#include "framework/ui/Controls.h"

namespace fw {

// What the data-aware edit and combo box share: the field link and how text travels.
class TDBTextLink;

class TDBEdit : public TControl {
 public:
  explicit TDBEdit(TComponent* Owner);
  ~TDBEdit() override;
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Source);
  std::string DataField() const;
  void SetDataField(const std::string& Name);
  // The bound field of the open data set; nullptr when closed or unknown.
  TField* Field() const;
  // The text the control shows.
  std::string Text() const;
  // As the user's typing: puts the data set into edit state; the text stays pending until the
  // edit is finished (Enter, focus change, the data set's UpdateRecord).
  void SetText(const std::string& Text);
  bool ReadOnly() const { return ReadOnly_; }
  void SetReadOnly(bool ReadOnly);

 protected:
  void ApplyLook() override;

 private:
  std::unique_ptr<TDBTextLink> Link_;
  bool ReadOnly_ = false;
};

class TDBComboBox : public TControl {
 public:
  explicit TDBComboBox(TComponent* Owner);
  ~TDBComboBox() override;
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Source);
  std::string DataField() const;
  void SetDataField(const std::string& Name);
  TField* Field() const;
  // The choices of the list; the field may hold other texts as well.
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& Items);
  std::string Text() const;
  // As the user's typing: edit state, the text pending as in TDBEdit.
  void SetText(const std::string& Text);
  // As the user's choice of list entry Index.
  void SelectItem(int Index);

 protected:
  void ApplyLook() override;

 private:
  std::unique_ptr<TDBTextLink> Link_;
};

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
inline constexpr int kNavigateButtonCount = 10;

class TDBNavigator : public TControl {
 public:
  explicit TDBNavigator(TComponent* Owner);
  ~TDBNavigator() override;
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Source);

  // Every button is shown unless switched off here.
  bool ButtonVisible(TNavigateBtn B) const;
  void SetButtonVisible(TNavigateBtn B, bool Visible);
  // Whether a button can be pressed now (data set open, position, state).
  bool ButtonEnabled(TNavigateBtn B) const;
  // The button's widget (for tests and tool tips).
  QWidget* Button(TNavigateBtn B) const;
  // As a click on a button: runs its action through the event dispatch.
  void BtnClick(TNavigateBtn B);
  // The keyboard of a focused navigator: arrows move to the previous or next record, Home and
  // End to the first and last, Insert inserts, Delete deletes (asking first), Enter posts,
  // Escape cancels, F5 refreshes; each only when its button can be pressed. False for other keys.
  bool KeyPressed(int Key);

  // The delete button asks "Datensatz löschen?" first.
  bool ConfirmDelete = true;
  // After the button's action.
  std::function<void(TComponent* Sender, TNavigateBtn Button)> OnClick;

 private:
  class TNavLink;
  void UpdateButtons();
  void LayoutButtons();
  void DoAction(TNavigateBtn B);
  std::unique_ptr<TNavLink> Link_;
  std::vector<QWidget*> Buttons_;  // children of the navigator's widget
  bool Visible_[kNavigateButtonCount];
};

}  // namespace fw
