// The commands of the simulation window: opening it and filling its scene.
#pragma once

// c:kdEmluator: opens the simulation window after the panel's checks.
int RunSimulationCommand();
// c:kdInputRenderModel: the drawing's buildings, roofs, walls and window groups into the view.
int ImportRenderModel();
// c:kdSelectRenderModel: shows only the picked entities.
int SelectRenderModel();
