// Start and stop of the nodes that are links to outside systems rather than devices on a
// device library port: TCP proxies (our messaging client), SMP links, web-service devices,
// EGTS servers, Morvik clients and DominationV2 servers.
#pragma once

#include "kernel/objcache/object_node.h"

namespace qardoa::krn {

class TDM_44;

// The kernel's main data module the link routines pass on; null while there is none.
TDM_44* KrnLinkDM();
void SetKrnLinkDM(TDM_44* DM);

void InitTcpProxy();
void DoneTcpProxy();
// A null node, or one that is no TCP proxy (176/2), is left alone.
void ConnStartTcpProxy(PKrnConfigTreeNodeRec2 Node);
void ConnStopTcpProxy(PKrnConfigTreeNodeRec2 Node);
void InitIntellectLinks();
void DoneIntellectLinks();
void InitSMP();
void DoneSMP();
// DM null: the main data module.
void InitWardex(TDM_44* DM);
void DoneWardex();
void InitEgtsServer();
void DoneEgtsServer();
void InitMorvikClient();
void DoneMorvikClient();
void InitDominationV2Client();

}  // namespace qardoa::krn
