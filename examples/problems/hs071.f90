! HS071 as a problem library in Fortran: the problem of hs071.txt, with the
! C interface of include/kvam/problem.h through bind(C).
!
!   minimize   x1*x4*(x1+x2+x3) + x3
!   subject to x1*x2*x3*x4 >= 25
!              x1^2 + x2^2 + x3^2 + x4^2 = 40
!              1 <= xi <= 5
!
! Minimum 17.0140173 at (1, 4.7429994, 3.8211503, 1.3794082).
! Build: gfortran -shared -fPIC -o libhs071_f.so hs071.f90
! Run:   kvam --problem ./libhs071_f.so
module hs071
  use, intrinsic :: iso_c_binding, only: c_int, c_double
  implicit none
contains

  integer(c_int) function interface_version() bind(C, name="kvam_problem_interface_version")
    interface_version = 1_c_int
  end function interface_version

  subroutine sizes(n, inequalities, equalities) bind(C, name="kvam_problem_sizes")
    integer(c_int), intent(out) :: n, inequalities, equalities
    n = 4
    inequalities = 1
    equalities = 1
  end subroutine sizes

  subroutine bounds(lower, upper) bind(C, name="kvam_problem_bounds")
    real(c_double), intent(out) :: lower(4), upper(4)
    lower = 1.0_c_double
    upper = 5.0_c_double
  end subroutine bounds

  subroutine start(x) bind(C, name="kvam_problem_start")
    real(c_double), intent(out) :: x(4)
    x = [1.0_c_double, 5.0_c_double, 5.0_c_double, 1.0_c_double]
  end subroutine start

  real(c_double) function objective(x) bind(C, name="kvam_problem_objective")
    real(c_double), intent(in) :: x(4)
    objective = x(1) * x(4) * (x(1) + x(2) + x(3)) + x(3)
  end function objective

  subroutine inequalities(x, g) bind(C, name="kvam_problem_inequalities")
    real(c_double), intent(in) :: x(4)
    real(c_double), intent(out) :: g(1)
    g(1) = x(1) * x(2) * x(3) * x(4) - 25.0_c_double
  end subroutine inequalities

  subroutine equalities(x, h) bind(C, name="kvam_problem_equalities")
    real(c_double), intent(in) :: x(4)
    real(c_double), intent(out) :: h(1)
    h(1) = x(1) * x(1) + x(2) * x(2) + x(3) * x(3) + x(4) * x(4) - 40.0_c_double
  end subroutine equalities

end module hs071
