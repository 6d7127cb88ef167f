#include "kernel/objcache/object_node.h"

#include <cstring>

namespace qardoa::krn {

void NodeFromRec(const TKrnConfigTreeNodeRec2& Rec, TKrnObjNode& Node) noexcept {
  NodeStore(Node.id, Rec.id);
  NodeStore(Node.parID, Rec.parID);
  NodeStore(Node.objType, Rec.objType);
  NodeStore(Node.ObjSubtype, std::int16_t{Rec.ObjSubtype});
  NodeStore(Node.LA, Rec.LA);
  NodeStore(Node.isActive, std::int16_t{Rec.isActive});
  std::memcpy(&Node.fLABEL_, &Rec.fLABEL_, sizeof(Node.fLABEL_));
  NodeStore(Node.State, Rec.State);
  NodeStore(Node.state_ex, Rec.state_ex);
  NodeStore(Node.statechanged, TDateTime{Rec.statechanged});
  NodeStore(Node.state_hw, std::int16_t{Rec.state_hw});
  NodeStore(Node.DevChnInfo, std::int16_t{Rec.DevChnInfo});
  NodeStore(Node.DevChnPriority, Rec.DevChnPriority);
  NodeStore(Node.state_hwchanged, TDateTime{Rec.state_hwchanged});
  NodeStore(Node.LastPmCode, Rec.LastPmCode);
  NodeStore(Node.LastPMCodeCount, Rec.LastPMCodeCount);
  NodeStore(Node.cust_id, Rec.cust_id);
  NodeStore(Node.ZONE_ID, Rec.ZONE_ID);
  NodeStore(Node.LUID, Rec.LUID);
  NodeStore(Node.scriptID, Rec.scriptID);
  std::memcpy(&Node.ObjInfo, &Rec.ObjInfo, sizeof(Node.ObjInfo));
  NodeStore(Node.Socket.port, Rec.Socket.port);
  NodeStore(Node.Socket.dt, TDateTime{Rec.Socket.dt});
  NodeStore(Node.Socket.Send, TDateTime{Rec.Socket.Send});
  NodeStore(Node.Socket.addr64, std::int64_t{Rec.Socket.addr64});
  NodeStore(Node.APB, std::int16_t{Rec.APB});
  NodeStore(Node.IsDeleted, bool{Rec.IsDeleted});
  NodeStore(Node.XmlInfo, static_cast<void*>(Rec.XmlInfo));
}

void NodeToRec(const TKrnObjNode& Node, TKrnConfigTreeNodeRec2& Rec) noexcept {
  Rec.id = NodeLoad(Node.id);
  Rec.parID = NodeLoad(Node.parID);
  Rec.objType = NodeLoad(Node.objType);
  Rec.ObjSubtype = NodeLoad(Node.ObjSubtype);
  Rec.LA = NodeLoad(Node.LA);
  Rec.isActive = NodeLoad(Node.isActive);
  std::memcpy(&Rec.fLABEL_, &Node.fLABEL_, sizeof(Rec.fLABEL_));
  Rec.State = NodeLoad(Node.State);
  Rec.state_ex = NodeLoad(Node.state_ex);
  Rec.statechanged = NodeLoad(Node.statechanged);
  Rec.state_hw = NodeLoad(Node.state_hw);
  Rec.DevChnInfo = NodeLoad(Node.DevChnInfo);
  Rec.DevChnPriority = NodeLoad(Node.DevChnPriority);
  Rec.state_hwchanged = NodeLoad(Node.state_hwchanged);
  Rec.LastPmCode = NodeLoad(Node.LastPmCode);
  Rec.LastPMCodeCount = NodeLoad(Node.LastPMCodeCount);
  Rec.cust_id = NodeLoad(Node.cust_id);
  Rec.ZONE_ID = NodeLoad(Node.ZONE_ID);
  Rec.LUID = NodeLoad(Node.LUID);
  Rec.scriptID = NodeLoad(Node.scriptID);
  std::memcpy(&Rec.ObjInfo, &Node.ObjInfo, sizeof(Rec.ObjInfo));
  Rec.ObjInfo.Tag = NodeInfoTag(Node);
  Rec.Socket.port = NodeLoad(Node.Socket.port);
  Rec.Socket.dt = NodeLoad(Node.Socket.dt);
  Rec.Socket.Send = NodeLoad(Node.Socket.Send);
  Rec.Socket.addr64 = NodeLoad(Node.Socket.addr64);
  Rec.APB = NodeLoad(Node.APB);
  Rec.IsDeleted = NodeLoad(Node.IsDeleted);
  Rec.XmlInfo = NodeLoad(Node.XmlInfo);
}

}  // namespace qardoa::krn
