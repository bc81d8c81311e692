#pragma once

#include "core/database/row.h"

namespace tavrin {

// One partner's share of a period's profit.
// Keys: "partner_id", "partner_name", "total_share".
using PartnerShare = Row;

} // namespace tavrin
