// The interface table from GetIfTable2.
#include <memory>

#include "windows_readers.h"

namespace senscope::windows_monitor {

Reply<std::vector<InterfaceRow>> InterfaceTable::read() {
  if (!functions_.getIfTable2 || !functions_.freeMibTable) {
    return Reply<std::vector<InterfaceRow>>::failed("not found in iphlpapi.dll");
  }
  PMIB_IF_TABLE2 raw = nullptr;
  const DWORD error = functions_.getIfTable2(&raw);
  if (error != NO_ERROR || !raw) return Reply<std::vector<InterfaceRow>>::failed(errorText(error));
  const std::unique_ptr<MIB_IF_TABLE2, FreeMibTableFunction*> table(raw, functions_.freeMibTable);
  std::vector<InterfaceRow> rows;
  std::map<std::uint64_t, InterfaceTable::Names> names;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IF_ROW2& row = table->Table[i];
    InterfaceRow out;
    out.id = row.InterfaceLuid.Value;
    const wchar_t* given = row.Alias[0] ? row.Alias : row.Description;
    auto known = names_.find(out.id);
    if (known == names_.end() || known->second.given != given) {
      known = names_.insert_or_assign(out.id, Names{given, utf8(given), utf8(row.Description)}).first;
    }
    out.alias = known->second.alias;
    names.insert(*known);
    out.up = row.OperStatus == IfOperStatusUp;
    out.loopback = row.Type == IF_TYPE_SOFTWARE_LOOPBACK;
    out.filter = row.InterfaceAndOperStatusFlags.FilterInterface;
    out.hardware = row.InterfaceAndOperStatusFlags.HardwareInterface;
    out.type = row.Type;
    out.description = known->second.description;
    out.receivedBytes = row.InOctets;
    out.sentBytes = row.OutOctets;
    rows.push_back(std::move(out));
  }
  names_ = std::move(names);  // interfaces that left are forgotten
  return {std::move(rows), {}};
}

}  // namespace senscope::windows_monitor
