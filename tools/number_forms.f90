! Writes one number per input line with the edit descriptor named on that
! line, framed by bars, so that the exact field (blanks included) can be read
! back.  Input lines:  R <16 hex digits of the double> <descriptor>
!                      I <decimal integer>              <descriptor>
program number_forms
  implicit none
  character(len=200) :: line
  character(len=40) :: desc
  character(len=80) :: field
  character(len=1) :: kind
  integer(8) :: bits
  integer :: ios, iv, w, p
  real(8) :: x

  do
    read (*, '(A)', iostat=ios) line
    if (ios /= 0) exit
    kind = line(1:1)
    if (kind == 'R') then
      read (line(3:18), '(Z16)') bits
      x = transfer(bits, x)
      desc = adjustl(line(20:))
      field = ' '
      write (field, '(' // trim(desc) // ')') x
    else
      p = index(line(3:), ' ') + 2
      read (line(3:p-1), *) iv
      desc = adjustl(line(p+1:))
      field = ' '
      write (field, '(' // trim(desc) // ')') iv
    end if
    w = field_width(desc)
    write (*, '(A)') '|' // field(1:w) // '|'
  end do

contains

  integer function field_width(d)
    character(len=*), intent(in) :: d
    integer :: q
    q = scan(d, '.')
    if (q == 0) q = len_trim(d) + 1
    read (d(2:q-1), *) field_width
  end function field_width

end program number_forms
