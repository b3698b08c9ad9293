#include <d3dx9.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

void ExpectMatrix(const D3DXMATRIX& actual, const float (&expected)[4][4]) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_FLOAT_EQ(actual.m[row][column], expected[row][column]) << row + 1 << column + 1;
    }
  }
}

TEST(MatricesTest, LookAtFromInFrontOfTheOriginIsATranslation) {
  const D3DXVECTOR3 eye(0, 0, -620), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view;
  EXPECT_EQ(D3DXMatrixLookAtLH(&view, &eye, &at, &up), &view);
  ExpectMatrix(view, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 620, 1}});
}

// Looking along +x from (0, 0, 0) with y up: the axes are z' = +x, x' = y × x = -z,
// y' = z' × x' = +y, as columns; the translation row is zero.
TEST(MatricesTest, LookAtPutsTheAxesInTheFirstThreeColumns) {
  const D3DXVECTOR3 eye(1, 2, 3), at(11, 2, 3), up(0, 5, 0);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // x' = (0, 0, -1), y' = (0, 1, 0), z' = (1, 0, 0); fourth row -(x'.eye, y'.eye, z'.eye).
  ExpectMatrix(view, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}});
}

TEST(MatricesTest, PerspectiveOfTheCameraMatchesItsTable) {
  D3DXMATRIX projection;
  const float quarterPi = std::bit_cast<float>(std::uint32_t{0x3F490FDB});
  EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&projection, quarterPi, 1.0f, 1.0f, 3000.0f), &projection);
  const float z = 3000.0f / 2999.0f;
  ExpectMatrix(projection, {{2.4142134f, 0, 0, 0}, {0, 2.4142134f, 0, 0}, {0, 0, z, 1}, {0, 0, -z, 0}});
  EXPECT_FLOAT_EQ(projection._33, 1.0003334f);
}

TEST(MatricesTest, PerspectiveDividesTheXScaleByTheAspect) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 2 * 0.4636476f, 2.0f, 2.0f, 10.0f);  // tan = 1/2
  EXPECT_NEAR(projection._11, 1.0f, 1e-5f);
  EXPECT_NEAR(projection._22, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(projection._33, 1.25f);
  EXPECT_FLOAT_EQ(projection._43, -2.5f);
}

}  // namespace
