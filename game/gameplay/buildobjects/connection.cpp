/*
 * Puts a strut's sprites on one sorting layer, swaps in their fixed versions and gives each shape
 * its offset from start to end.
 */
#include "game/gameplay/buildobjects/connection.h"


namespace Spanfolk::Gameplay::BuildObjects {

void Connection::Start() {
  // The base must run first: it looks up the two break markers, which the loop then moves from the
  // base's layer to layerName.
  BuildObject::Start();
  for (auto* r : {colorBreakStart.get(), colorBreakEnd.get(), head1.get(), head2.get(), body.get()})
    if (r) r->sortingLayerName = layerName;
}

void Connection::FixedChange() {
  if (head1) head1->sprite = fixedhead;
  if (head2) head2->sprite = fixedhead;
  if (body) body->sprite = fixedBody;
}

void ConnectionVertical::Start() {
  Connection::Start();
  // Set after the base Start, so it replaces any offset loaded through reflection.
  endPointOffset = {0, -1};
}

void ConnectionHorizontal::Start() {
  Connection::Start();
  endPointOffset = {2, 0};
}

void ConnectionDiagonalUp::Start() {
  Connection::Start();
  endPointOffset = {2, 1};
}

void ConnectionDiagonalDown::Start() {
  Connection::Start();
  endPointOffset = {2, -1};
}

SPANFOLK_REGISTER_COMPONENT(Connection);
SPANFOLK_REGISTER_COMPONENT(ConnectionVertical);
SPANFOLK_REGISTER_COMPONENT(ConnectionHorizontal);
SPANFOLK_REGISTER_COMPONENT(ConnectionDiagonalUp);
SPANFOLK_REGISTER_COMPONENT(ConnectionDiagonalDown);

}  // namespace Spanfolk::Gameplay::BuildObjects
