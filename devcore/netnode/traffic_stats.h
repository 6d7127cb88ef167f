#pragma once

// The daily traffic statistics file and its 1 s timer.
namespace qardoa::devcore::netnode {

void create_statistics_timer();
void delete_statistics_timer();

}  // namespace qardoa::devcore::netnode
