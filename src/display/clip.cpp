// clip.cpp -- the clip rectangle, its 50-deep save stack and the back buffer's line offsets.
#include "display/clip.h"

#include "display/surface.h"
#include "core/framework.h"
#include "brix/initial_values.h"

#include <algorithm>
#include <vector>

namespace brix {

// Maintains the clip rectangle, its saved copies and the byte offset of each screen line. The
// rectangle exists twice, as ClipStack[ClipDepth] and as the four Clip variables, and SetCurrent
// writes both so that they agree. Each ClipMemorise needs a matching ClipRestore. BuildLineOffsets
// has to run again when the screen size changes.
ClipRect ClipStack[CLIP_STACK_DEPTH + 1];
int ClipDepth = 0;
int32_t ClipLeft, ClipTop, ClipRight, ClipBottom;
int32_t* LineOffset = nullptr;

namespace {

std::vector<int32_t> LineOffsets;
const InitialValues ClipStackStart(ClipStack, ClipDepth, ClipLeft, ClipTop, ClipRight, ClipBottom, LineOffset);

void SetCurrent(const ClipRect& r)
{
    ClipStack[ClipDepth] = r;
    ClipLeft = r.left;
    ClipTop = r.top;
    ClipRight = r.right;
    ClipBottom = r.bottom;
}

}  // namespace

void ResetClipStack()
{
    ClipStackStart.Restore();
    LineOffsets = std::vector<int32_t>();
}

void ClipMemorise()
{
    // The array has one entry more than the depth, because entry 0 is the unsaved rectangle.
    if (ClipDepth >= CLIP_STACK_DEPTH)
        FatalError("ClipMemorise: Stack overflow");
    const ClipRect current = ClipStack[ClipDepth];
    ++ClipDepth;
    SetCurrent(current);
}

void ClipRestore()
{
    if (ClipDepth <= 0)
        FatalError("ClipRestore: Stack underflow");
    --ClipDepth;
    SetCurrent(ClipStack[ClipDepth]);
}

void SetClip(int left, int top, int right, int bottom)
{
    // Bounds are inclusive. A left of 700 on a 640-wide screen leaves right at 639, an empty
    // rectangle.
    SetCurrent(
        {std::max(left, 0), std::max(top, 0), std::min(right, ScreenWidth - 1), std::min(bottom, ScreenHeight - 1)});
}

void ResetClip()
{
    SetCurrent({0, 0, ScreenWidth - 1, ScreenHeight - 1});
}

// Intersects the two rectangles passed in; the current clip plays no part.
void IntersectClip(int left, int top, int right, int bottom, const ClipRect* rect)
{
    SetCurrent({std::max(rect->left, left), std::max(rect->top, top), std::min(rect->right, right),
                std::min(rect->bottom, bottom)});
}

void BuildLineOffsets()
{
    LineOffsets.assign(static_cast<size_t>(std::max(ScreenHeight, 1)), 0);
    for (int y = 0; y < ScreenHeight; ++y)
        LineOffsets[static_cast<size_t>(y)] = y * ScreenWidth * 2;
    LineOffset = LineOffsets.data();
}

}  // namespace brix
