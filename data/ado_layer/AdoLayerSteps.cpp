// The layer's own field-definition step and its process-wide values (declared in AdoDataSet.h).
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/Text.h"

namespace fw {

int AdoProviderKind = -1;
bool ParametersFallbackUsed = false;

// ---- the layer's field-definition step ----

void AdoDetectProviderKind(std::string_view ConnectionString) {
  const std::string S = LowerCase(Trim(ConnectionString));
  if (S.find("interbase") != std::string::npos) AdoProviderKind = 3;
  // The MariaDB drivers reach the same server as the MySQL ones.
  if (S.find("{mysql") != std::string::npos || S.find("{mariadb") != std::string::npos) AdoProviderKind = 2;
}

TFieldType AdoFieldDefColumnStep(TFieldDefPass& Pass, const std::string& ColumnName, TFieldType Mapped,
                                 unsigned Attributes, int DefsAdded) {
  TFieldType T = Mapped;
  if (AdoProviderKind == 3) {
    if (DefsAdded == 0 && T == ftLargeint && Attributes == (ado::adFldUpdatable | ado::adFldFixed)) T = ftAutoInc;
    if (T == ftSmallint) T = ftBoolean;
  } else if (AdoProviderKind == 2) {
    if (T != ftString) {
      if (ColumnName == "NVX_dummy") {
        T = ftMemo;
        Pass.DummyColumnPosition = DefsAdded;
        Pass.MemoRunStopped = false;
      } else if (Pass.DummyColumnPosition > 0 && T != ftUnknown && T != ftMemo && T != ftFmtMemo) {
        Pass.MemoRunStopped = true;
      }
    } else if (Pass.DummyColumnPosition >= 0 && !Pass.MemoRunStopped) {
      T = ftMemo;
    }
  }
  return T;
}

}  // namespace fw
