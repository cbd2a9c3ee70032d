#pragma once
// The owner tree: a component is created with an owner that frees it, the last created first.
// Deleting a component on its own takes it out of its owner's list.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class TComponent {
 public:
  explicit TComponent(TComponent* Owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  long long Tag = 0;

  TComponent* Owner() const { return Owner_; }
  int ComponentCount() const { return static_cast<int>(Components_.size()); }
  TComponent* Components(int Index) const;
  // By name, ASCII case-insensitive; nullptr when absent.
  TComponent* FindComponent(std::string_view Name) const;
  // Moves this component into another owner's list (nullptr: no owner, the caller frees it).
  void SetOwner(TComponent* NewOwner);
  // True while the owner is freeing its components.
  bool Destroying() const { return Destroying_; }

 protected:
  // Called on the owner when a component is removed from its list (freed or moved).
  virtual void Notification(TComponent* Component);

 private:
  void InsertComponent(TComponent* C);
  void RemoveComponent(TComponent* C);

  TComponent* Owner_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> Components_;
  bool Destroying_ = false;
};

// Creates a component owned by Owner (freed by Owner's tree). With a null owner the caller owns it.
template <class T, class... A>
T* Create(TComponent* Owner, A&&... Args) {
  return new T(Owner, std::forward<A>(Args)...);
}

}  // namespace fw
