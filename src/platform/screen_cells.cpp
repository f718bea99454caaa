/*
 * Keeps the screen's one grid of cells, stored row first and blank before InitScreen runs, since
 * its starting value is a constant expression.
 */
#include "platform/screen_cells.h"

#include <array>

namespace platform {
namespace {

using CellGrid = std::array<std::array<Cell, ScreenColumns>, ScreenRows>;

constexpr CellGrid BlankGrid() {
    CellGrid grid{};
    for (auto& row : grid) row.fill(Cell{BlankCharacter, StartAttribute});
    return grid;
}

CellGrid Cells = BlankGrid();

}  // namespace

// Unchecked: column 80, row 25 is Cells[24][79], and column 0 would index outside the row.
Cell& ScreenCell(int column, int row) { return Cells[row - 1][column - 1]; }

void FillScreenCells(Cell cell) {
    for (auto& row : Cells) row.fill(cell);
}

Cell CellAt(int column, int row) {
    // Off-screen positions read as a start blank, never reaching the unchecked ScreenCell.
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) {
        return Cell{BlankCharacter, StartAttribute};
    }
    return ScreenCell(column, row);
}

}  // namespace platform
