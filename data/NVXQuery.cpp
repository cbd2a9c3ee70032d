#include "data/NVXQuery.h"

#include "data/NVXConnection.h"
#include "data/NVXIgnore.h"
#include "data/NVXLog.h"
#include "data/NVXSqlText.h"
#include "data/NVXTable.h"
#include "data/NVXTableText.h"
#include "data/NVXWriteBack.h"
#include "data/ado_layer/WaitBudget.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DataSource.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/Params.h"
#include "framework/db/SqlLexer.h"

namespace NVXQuery {

// ---- pure text steps ----

std::string MainTableNameOf(std::string_view Sql, TProviderKind Kind) { return FromTableNameOf(Sql, Kind, 6); }

std::string QueryMaxRecordsText(std::string_view C, int MaxRecords, TProviderKind Kind) {
  return RowLimitText(C, MaxRecords, Kind, true);
}

namespace {

// A master text as a quoted literal: quotes doubled, for MySQL backslashes too.
std::string QuotedMasterText(const std::string& Text, TProviderKind Kind) {
  return "'" + EscapedLiteralText(Text, Kind) + "'";
}

}  // namespace

std::string MasterValueText(const fw::TField& Field, TProviderKind Kind) {
  if (Field.IsNull()) return "NULL";
  switch (Field.DataType) {
    case fw::ftSmallint:
    case fw::ftInteger:
    case fw::ftWord:
    case fw::ftAutoInc:
    case fw::ftLargeint:
      return fw::IntToStr(Field.AsInteger());
    case fw::ftDate:
      return "'" + fw::FormatDateTime("yyyy-mm-dd", Field.AsDateTime()) + "'";
    case fw::ftDateTime:
      return "'" + fw::FormatDateTime("yyyy-mm-dd hh:nn:ss", Field.AsDateTime()) + "'";
    case fw::ftTime:
      return "'" + fw::FormatDateTime("hh:nn:ss", Field.AsDateTime()) + "'";
    case fw::ftBoolean:
      // MySQL knows TRUE and FALSE; SQL Server and the embedded engine compare with 1 and 0.
      if (Kind == pkMySql) return Field.AsBoolean() ? "TRUE" : "FALSE";
      return Field.AsBoolean() ? "1" : "0";
    default: {
      // Text types are quoted (the dates are handled above). Of the others, numbers stay bare, with
      // a decimal point as SQL reads it; any other text (what a column of the embedded engine
      // holds, a blob's bytes) is quoted, so that a master value never becomes SQL.
      std::string S = Field.AsString();
      if (IsQuotedFieldType(Field.DataType)) return QuotedMasterText(S, Kind);
      // SQL reads only the decimal point.
      if (fw::IsFloatFieldType(Field.DataType)) S = ReplaceText(S, ",", ".", ReplaceAll);
      if (IsBareNumberText(S)) return S;
      return QuotedMasterText(S, Kind);
    }
  }
}

bool SubstituteMasterValues(std::string& S, const std::vector<std::string>& Names, const fw::TDataSet* Master,
                            TProviderKind Kind) {
  if (Names.empty() || !Master) return true;
  if (!Master->Active()) return false;
  // One pass over the text: a value once written is never searched again, and markers inside
  // literals and comments are no markers.
  const std::vector<fw::TSqlToken> T = fw::LexSql(S, SqlDialectOf(Kind));
  std::string R;
  R.reserve(S.size() + 32);
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I].IsSymbol(S, ':') && I + 1 < T.size() && T[I + 1].IsSymbol(S, ':')) {
      R += "::";
      ++I;
      continue;
    }
    const std::string Name = fw::ParamNameAt(S, T, I);
    const fw::TField* F = nullptr;
    if (!Name.empty()) {
      for (const std::string& N : Names)
        if (fw::SameText(N, Name)) {
          F = Master->FindField(N);
          break;
        }
    }
    if (!F) {
      R.append(T[I].Text(S));
      continue;
    }
    if (F->IsNull()) {
      // "x = :P" becomes "x IS NULL"; anywhere else the literal NULL (which matches nothing).
      if (!fw::EndWithNullTest(R)) R += "NULL";
    } else {
      const std::string V = MasterValueText(*F, Kind);
      // "1-:N" with the value -5 must not become the comment "1--5".
      if (!R.empty() && R.back() == '-' && !V.empty() && V[0] == '-') R += ' ';
      R += V;
    }
    ++I;
  }
  S = std::move(R);
  return true;
}

// ---- the component ----

TNVXQuery::TNVXQuery(fw::TComponent* Owner) : fw::TADOQuery(Owner) {
  CacheSize = 1;
  AutoCalcFields = false;
  InMasterChange = false;
  CursorLocation = fw::clUseClient;
  CursorType = fw::ctKeyset;
  LockType = fw::ltOptimistic;
  MarshalOptions = fw::moMarshalModifiedOnly;
  ProviderTag = "ADO";
  ProviderKind = pkUndetected;
  OnPostError = [this](fw::TDataSet* D, const fw::Exception& E, fw::TDataAction& A) { HandlePostError(D, E, A); };
  if (DetectProvider() == pkMySql) MasterLink().OnMasterChange = [this](fw::TComponent* S) { ApplyMasterValues(S); };
}

TNVXQuery::~TNVXQuery() = default;

void TNVXQuery::SetConnection(fw::TADOConnection* Value) {
  fw::TADOQuery::SetConnection(Value);
  BindConnection(*this, ProviderKind, Value);
}

void TNVXQuery::SetConnectionString(const std::string& Value) {
  fw::TADOQuery::SetConnectionString(Value);
  BindConnectionString(ProviderKind, Value);
}

TProviderKind TNVXQuery::DetectProvider() { return DetectProviderOf(*this, ProviderKind); }

void TNVXQuery::SetActive(bool Value) {
  const fw::ado::TWaitBudget Budget(Value ? OpenTimeLimit(*this) : 0);
  if (Value) SQL.SetText(TranslateSqlDialect(SQL.Text(), DetectProvider()));
  TraceBegin("Query Active", SQL.Text());
  if (CacheSize <= 0) CacheSize = 1;
  fw::TADOQuery::SetActive(Value);
  CheckAfterOpen();
  TraceOk();
}

void TNVXQuery::SetFilter(const std::string& Value) {
  TraceBegin("SetFilter Query Filter: " + Value, CommandText());
  fw::TADOQuery::SetFilter(TranslateFilterText(Value));
  TraceOk();
}

void TNVXQuery::SetMaxRecords(int Value) {
  MaxRecords_ = Value;
  if (!Active()) return;
  ApplyMaxRecords();
  TraceBegin("SetMaxRecords QUERY", CommandText());
  ExecuteCommandText(CommandText(), ExecuteOptions);
  TraceOk();
}

fw::TParam* TNVXQuery::ParamByName(std::string_view Name) {
  if (fw::TParam* P = Parameters.FindParam(Name)) return P;
  if (fw::TParam* P = Params.FindParam(Name)) return P;
  fw::DatabaseError(this->Name + ": Parameter '" + std::string(Name) + "' nicht gefunden");
}

void TNVXQuery::OpenQuery() {
  SQL.SetText(TranslateSqlDialect(SQL.Text(), DetectProvider()));
  TraceBegin("Query Open", SQL.Text());
  if (CacheSize < 1) CacheSize = 1;
  MainTableName = MainTableNameOf(SQL.Text(), DetectProvider());
  OpenWithRetry();
  CheckAfterOpen();
  TraceOk();
}

void TNVXQuery::OpenWithRetry() {
  // The open ends, its retries included, within CommandTimeout and one wait for the connection.
  const fw::ado::TWaitBudget Budget(OpenTimeLimit(*this));
  try {
    Open();
    CheckAfterOpen();
    return;
  } catch (const fw::Exception& E) {
    std::string M = E.Message;
    try {
      Reconnect();
      if (M.find("sync") != std::string::npos) {
        // The MySQL driver reports "commands out of sync" here; open again for up to 120 s.
        const unsigned long Deadline = fw::GetTickCount() + 120000;
        while (fw::GetTickCount() < Deadline && !Active() && !fw::ado::TWaitBudget::Spent()) {
          try {
            Open();
          } catch (const fw::Exception& Again) {
            M = Again.Message;
            fw::Sleep(200);
          }
        }
      }
      if (!Active()) OpenAgainWithinBudget(*this, M);
      if (Active()) CheckAfterOpen();
    } catch (const fw::Exception& F) {
      WriteSqlErrorLog("Open Fehler: " + Name + "; " + F.Message);
      WriteSqlErrorLog(CommandText());
      throw fw::Exception("Open Fehler: " + Name + "; " + F.Message);
    }
  }
}

void TNVXQuery::Reconnect() {
  Close();
  fw::TADOConnection* C = Connection();
  const std::string S = ConnectionString();
  SetConnection(nullptr);
  SetConnectionString("");
  SetConnection(C);
  SetConnectionString(S);
}

void TNVXQuery::ApplyMaxRecords() {
  InheritConnectionMaxRecords(*this, MaxRecords_);
  const std::string Text = QueryMaxRecordsText(CommandText(), MaxRecords_, DetectProvider());
  if (Text != CommandText()) SetCommandText(Text);
}

void TNVXQuery::CheckAfterOpen() {
  TraceBegin("CkeckFirstError " + SQL.Text(), CommandText());
  if (Active()) {
    if (RefreshAfterOpen) {
      RefreshAfterOpen = false;
      try {
        fw::TDataSource* Src = DataSource();
        fw::TDataSet* Master = Src ? Src->DataSet() : nullptr;
        if (Master && Master->Active() && Master->RecordCount() > 0 && RecordCount() == 0) {
          ApplyMasterValues(this);
          if (DetectProvider() == pkMySql)
            MasterLink().OnMasterChange = [this](fw::TComponent* S) { ApplyMasterValues(S); };
        }
      } catch (...) {
        // A detail that cannot follow its master now stays as it opened.
      }
      RefreshAfterOpen = false;
    }
    if (ExecuteOptions.Contains(fw::eoAsyncFetchNonBlocking) && RecordCount() > 0 && Bof() && !Eof()) {
      Recordset()->MoveFirst();
      CursorPosChanged();
      Resync({});
      DoAfterScroll();
    }
  }
  TraceOk();
}

namespace {

// Clears a flag on every way out of a scope.
struct TFlagGuard {
  bool& Flag;
  ~TFlagGuard() { Flag = false; }
};

}  // namespace

void TNVXQuery::ApplyMasterValues(fw::TComponent* /*Sender*/) {
  if (!Active() || InMasterChange) return;
  InMasterChange = true;
  TFlagGuard Guard{InMasterChange};

  const std::string Fields = fw::Trim(MasterFields);
  if (!Fields.empty() && Parameters.Count() == 0) {
    std::string Rest = Fields;
    for (int P = fw::Pos(";", Rest); P > 0; P = fw::Pos(";", Rest)) {
      Parameters.CreateParameter(fw::Copy(Rest, 1, P - 1), fw::ftUnknown, fw::pdInput, 0);
      Rest = fw::Copy(Rest, P + 1, 999);
    }
    if (const std::string Last = fw::Trim(Rest); !Last.empty()) {
      Parameters.CreateParameter(Last, fw::ftUnknown, fw::pdInput, 0);
    }
  }
  if (Parameters.Count() > 0) {
    std::vector<std::string> Names;
    for (int I = 0; I < Parameters.Count(); ++I) Names.push_back(Parameters[I].Name);
    if (MasterFields.empty()) {
      for (size_t I = 0; I < Names.size(); ++I) MasterFields += (I ? ";" : "") + Names[I];
    }
    const TProviderKind Kind = DetectProvider();
    std::string S = SQL.Text();
    fw::TDataSource* Src = DataSource();
    // A closed master: nothing is executed and the trace gets no " OK".
    if (!SubstituteMasterValues(S, Names, Src ? Src->DataSet() : nullptr, Kind)) return;
    if (Kind == pkMySql && ExecuteOptions.Contains(fw::eoAsyncFetchNonBlocking)) {
      const unsigned long Start = fw::GetTickCount();
      while (fw::GetTickCount() - Start < 30000 && Recordset() && Recordset()->State().Contains(fw::stFetching)) {
        fw::Sleep(200);
      }
    }
    try {
      ExecuteCommandText(S, {});
    } catch (const fw::Exception&) {
      Reconnect();
      OpenQuery();
    }
  }
  TraceOk();
}

void TNVXQuery::ExecuteCommandText(const std::string& Text, fw::TExecuteOptions Options) {
  KeepCommandText_ = true;
  TFlagGuard Guard{KeepCommandText_};
  if (Text != CommandText()) SetCommandText(Text);
  // The layer closes a data set whose command text changes; the new text is then opened as it is.
  if (Active()) {
    Requery(Options);
  } else {
    Open();
  }
}

void TNVXQuery::DoBeforeOpen() {
  if (!KeepCommandText_) {
    // The parameters are read anew from the text; the values a program set before the open stay
    // with their names.
    std::vector<fw::TParam> Before;
    for (int I = 0; I < Parameters.Count(); ++I) Before.push_back(Parameters[I]);
    const std::string Text = SQL.Text();
    SQL.SetText("");
    SQL.SetText(Text);
    for (const fw::TParam& B : Before) {
      if (fw::TParam* P = Parameters.FindParam(B.Name)) {
        const std::string Name = P->Name;  // as the text writes it
        *P = B;
        P->Name = Name;
      }
    }
  }
  CacheSize = 1;
  CursorLocation = fw::clUseClient;
  CursorType = fw::ctKeyset;
  LockType = fw::ltOptimistic;
  MarshalOptions = fw::moMarshalModifiedOnly;
  fw::TADOQuery::DoBeforeOpen();
}

// ---- write-back hooks ----

void TNVXQuery::DoBeforePost() {
  WriteBack_.BeforePost(DetectProvider(), fw::TADOQuery::RecNo());
  try {
    fw::TADOQuery::DoBeforePost();
  } catch (const fw::Exception&) {
    WriteBack_.RestoreBeforePostValues();
    throw;
  }
}

void TNVXQuery::HandlePostError(fw::TDataSet* /*DataSet*/, const fw::Exception& E, fw::TDataAction& Action) {
  if (fw::Trim(MainTableName).empty()) {
    // The framework reports the layer's error; the record keeps what the user entered.
    WriteBack_.RestoreBeforePostValues();
    return;
  }
  DisableControls();
  struct TControlsOn {
    TNVXQuery* Q;
    ~TControlsOn() { Q->EnableControls(); }
  } ControlsOn{this};
  TraceBegin("Handle Posterror " + MainTableName, CommandText());
  // The structure of the main table, prepared anew when the main table changed.
  fw::TADOTable* S = WriteBack_.MakeStructure();
  if (S->CommandText() != MainTableName) {
    try {
      PointStructureAt(*S, *this, BaseTableNameOf(MainTableName));
    } catch (const fw::Exception& Error) {
      WriteBack_.RestoreBeforePostValues();
      fw::DatabaseError(SaveFailedText(Error.Message));
    }
  }
  TWritePost P;
  P.Kind = DetectProvider();
  // A record that cannot be written raises here: the post fails and the record keeps its state.
  WriteBack_.WriteRecord(E, P);
  SetState(fw::dsBrowse);
  Action = fw::daRetry;
  TraceOk();
}

void TNVXQuery::DoAfterPost() {
  if (WriteBack_.PostedBySql() || HasJoinText(SQL.Text())) {
    std::string Failure;
    if (!RereadAfterPost(Failure)) {
      // The record is in the database: the user must not enter it once more.
      fw::TADOQuery::DoAfterPost();
      throw fw::EDatabaseError(SavedButNotShownText(Failure));
    }
    ShowPostedRecord();
  }
  fw::TADOQuery::DoAfterPost();
}

bool TNVXQuery::RereadAfterPost(std::string& Failure) {
  if (IgnoreError("a requery that fails is tried once more on a new connection", [&] { Requery(); })) return true;
  // The connection may have broken since the open (a restarted server): connect anew and open.
  try {
    Reconnect();
    OpenQuery();
    return true;
  } catch (const fw::EAbort&) {
    throw;
  } catch (const fw::Exception& E) {
    Failure = E.Message;
    return false;
  }
}

void TNVXQuery::ShowPostedRecord() {
  if (WriteBack_.PostState() == fw::dsInsert) {
    if (!IgnoreError("the last record is reached the framework's way", [&] {
          if (ExecuteOptions.Contains(fw::eoAsyncFetchNonBlocking) && Recordset() && Recordset()->RecordCount() > 0) {
            Recordset()->MoveLast();
            CursorPosChanged();
            Resync();
            DoAfterScroll();
          } else {
            Last();
          }
        }))
      Last();
  } else if (WriteBack_.SavedRecNo() > 0) {
    fw::TADOQuery::SetRecNo(WriteBack_.SavedRecNo());
  }
}

void TNVXQuery::InternalDelete() {
  if (!HasJoinText(CommandText())) {
    fw::TADOQuery::InternalDelete();
    return;
  }
  const TProviderKind Kind = DetectProvider();
  const std::string Table = BaseTableNameOf(DeleteTableNameOf(CommandText(), Kind));
  // The record stays current until its row is gone; a DELETE that finds no row is an error.
  WriteBack_.DeleteRecord(Kind, Table);
  Next();
  if (Eof()) Prior();
  const TWriteBack::TRecordPlace Place = WriteBack_.PlaceOfCurrent(Table);
  Requery();
  Place.LocateIn(*this);
}

}  // namespace NVXQuery
