"""How the examples print what the agent did."""


def step(text):
    print(f"\n== {text}")


def table(headings, rows):
    """Prints rows in aligned columns, or a dash when there are none."""
    lines = [[str(cell) for cell in row] for row in [headings, *rows]]
    if len(lines) == 1:
        lines.append(["-"] + [""] * (len(headings) - 1))
    widths = [max(map(len, column)) for column in zip(*lines)]
    for line in lines:
        print("  " + "  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
