/*
 * Keeps an ownership tree in which a parent's list holds its children in unique_ptr while each
 * child keeps a plain pointer back. Construction, SetOwner and deleting a child on its own change
 * both ends together through InsertComponent and RemoveComponent. An owned component must come
 * from new, because its owner deletes it.
 */
#include "framework/core/Component.h"

#include "framework/core/Text.h"

namespace fw {

TComponent::TComponent(TComponent* Owner) {
  if (Owner) Owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying_ = true;
  // Last created first; each child leaves the list before it is freed.
  while (!Components_.empty()) {
    std::unique_ptr<TComponent> Child = std::move(Components_.back());
    Components_.pop_back();
    Child->Owner_ = nullptr;
    Notification(Child.get());
    Child.reset();
  }
  if (Owner_) {
    TComponent* O = Owner_;
    O->RemoveComponent(this);
  }
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) return nullptr;
  return Components_[static_cast<size_t>(Index)].get();
}

TComponent* TComponent::FindComponent(std::string_view N) const {
  // Unnamed components have an empty Name, so an empty search would otherwise match the first of
  // them.
  if (N.empty()) return nullptr;
  for (const auto& C : Components_)
    if (SameText(C->Name, N)) return C.get();
  return nullptr;
}

void TComponent::SetOwner(TComponent* NewOwner) {
  if (NewOwner == Owner_) return;
  if (Owner_) Owner_->RemoveComponent(this);
  if (NewOwner) NewOwner->InsertComponent(this);
}

void TComponent::Notification(TComponent*) {}

void TComponent::InsertComponent(TComponent* C) {
  C->Owner_ = this;
  Components_.emplace_back(C);
}

void TComponent::RemoveComponent(TComponent* C) {
  for (auto It = Components_.begin(); It != Components_.end(); ++It) {
    if (It->get() == C) {
      It->release();  // the caller frees it (its destructor is running, or a new owner holds it)
      Components_.erase(It);
      break;
    }
  }
  C->Owner_ = nullptr;
  // When C's destructor is running, its derived part is already gone, so an override may rely on
  // the TComponent part alone.
  Notification(C);
}

}  // namespace fw
