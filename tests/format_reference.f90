! Reference runner for the formatted-record cases: reads the case file of
! korvex-fmt on standard input and prints the same result blocks, with the
! processor's own formatted I/O doing every WRITE and READ.
!
! Each case is one WRITE or READ statement whose I/O list is an implied-DO
! over the items; each item contributes an array section of length one to
! the list of its kind and sections of length zero to the others, so one
! statement carries any sequence of integer, real, double precision and
! character items in order. Records are written to and read from a scratch
! file, so record lengths (trailing blanks included) are the processor's.
!
! Differences from korvex-fmt's output: VAL lines of reals carry the bits
! only ("VAL r 0x3fc00000"), and STATUS ERR carries the processor's message.
program format_reference
  use, intrinsic :: iso_fortran_env, only: input_unit, output_unit, iostat_end, iostat_eor, int32, int64
  implicit none
  integer, parameter :: maxitems = 64, maxline = 8192, clenmax = 512
  character(len=maxline) :: line
  character(len=:), allocatable :: fmtstr, field
  integer :: n, ios, ncase, nf, k
  integer :: bar(0:maxitems + 2)
  integer(int32) :: ival(maxitems)
  real :: rval(maxitems)
  double precision :: dval(maxitems)
  character(len=clenmax) :: cval(maxitems)
  integer :: mi(maxitems), mr(maxitems), md(maxitems), mc(maxitems), clen(maxitems)
  character(len=1) :: kinds(maxitems)
  integer :: nitems
  character(len=256) :: msg
  character(len=*), parameter :: tmp = 'reference_records.tmp'
  integer(int32), parameter :: isentinel = -2147483647
  integer(int32), parameter :: rsentinel = int(z'7FC1DEAD', int32)
  integer(int64), parameter :: dsentinel = int(z'7FF8DEADBEEF0001', int64)

  ncase = 0
  do
    read (input_unit, '(A)', advance='no', size=n, iostat=ios) line
    if (ios == iostat_end) exit
    if (ios /= 0 .and. ios /= iostat_eor) exit
    if (n > 0) then
      if (line(n:n) == char(13)) n = n - 1
    end if
    if (n == 0) cycle
    if (len_trim(line(1:n)) == 0 .or. line(1:1) == '#') cycle
    ncase = ncase + 1
    write (output_unit, '(A,I0)') 'CASE ', ncase
    write (output_unit, '(A)') line(1:n)
    ! the bars splitting the fields
    nf = 0
    bar(0) = 0
    do k = 1, n
      if (line(k:k) == '|' .and. nf < maxitems + 1) then
        nf = nf + 1
        bar(nf) = k
      end if
    end do
    bar(nf + 1) = n + 1
    if (nf < 2) then
      write (output_unit, '(A)') 'STATUS ERR BAD CASE LINE'
      cycle
    end if
    fmtstr = line(bar(1) + 1:bar(2) - 1)
    field = line(bar(2) + 1:bar(3) - 1)
    if (line(1:bar(1) - 1) == 'OUT') then
      call runout()
    else if (line(1:bar(1) - 1) == 'IN') then
      call runin()
    else
      write (output_unit, '(A)') 'STATUS ERR BAD CASE LINE'
    end if
  end do

contains

  subroutine clear()
    nitems = 0
    mi = 0
    mr = 0
    md = 0
    mc = 0
    clen = 1
    ival = isentinel
    rval = transfer(rsentinel, rval(1))
    dval = transfer(dsentinel, dval(1))
    cval = repeat(char(1), clenmax)
  end subroutine clear

  ! The next blank-separated word of s after position p (updated); '' at the end.
  function nextword(s, p) result(w)
    character(len=*), intent(in) :: s
    integer, intent(inout) :: p
    character(len=:), allocatable :: w
    integer :: q
    do while (p <= len(s))
      if (s(p:p) /= ' ') exit
      p = p + 1
    end do
    q = p
    do while (q <= len(s))
      if (s(q:q) == ' ') exit
      q = q + 1
    end do
    w = s(p:q - 1)
    p = q
  end function nextword

  subroutine unescape(t, out, l)
    character(len=*), intent(in) :: t
    character(len=*), intent(out) :: out
    integer, intent(out) :: l
    integer :: j
    character :: c
    out = ' '
    l = 0
    if (len(t) == 0) then
      l = 1
      return
    end if
    j = 1
    do while (j <= len(t))
      c = t(j:j)
      if (c == '\' .and. j < len(t)) then
        j = j + 1
        c = t(j:j)
        if (c == 's') c = ' '
        if (c == 'p') c = '|'
      end if
      l = l + 1
      out(l:l) = c
      j = j + 1
    end do
  end subroutine unescape

  subroutine runout()
    character(len=:), allocatable :: w, t
    integer :: p, u, sz, a, b
    integer(int32) :: bits32
    integer(int64) :: bits64
    character(len=:), allocatable :: bytes
    call clear()
    p = 1
    do
      w = nextword(field, p)
      if (len(w) == 0) exit
      nitems = nitems + 1
      k = nitems
      t = w(3:)
      select case (w(1:1))
      case ('i')
        mi(k) = 1
        read (t, *) ival(k)
      case ('r')
        mr(k) = 1
        if (len(t) > 2) then
          if (t(1:2) == '0x') then
            read (t(3:), '(Z8)') bits32
            rval(k) = transfer(bits32, rval(k))
          else
            read (t, *) rval(k)
          end if
        else
          read (t, *) rval(k)
        end if
      case ('d')
        md(k) = 1
        if (len(t) > 2) then
          if (t(1:2) == '0x') then
            read (t(3:), '(Z16)') bits64
            dval(k) = transfer(bits64, dval(k))
          else
            read (t, *) dval(k)
          end if
        else
          read (t, *) dval(k)
        end if
      case ('a')
        mc(k) = 1
        call unescape(t, cval(k), clen(k))
      end select
    end do
    open (newunit=u, file=tmp, status='replace', form='formatted', action='write')
    write (u, fmtstr, iostat=ios, iomsg=msg) (ival(k:k + mi(k) - 1), rval(k:k + mr(k) - 1), &
        dval(k:k + md(k) - 1), cval(k:k + mc(k) - 1)(1:clen(k)), k = 1, nitems)
    close (u)
    if (ios /= 0) then
      write (output_unit, '(A)') 'STATUS ERR '//trim(msg)
      return
    end if
    open (newunit=u, file=tmp, access='stream', form='unformatted', action='read')
    inquire (unit=u, size=sz)
    allocate (character(len=sz) :: bytes)
    if (sz > 0) read (u) bytes
    close (u, status='delete')
    a = 1
    do b = 1, sz
      if (bytes(b:b) == char(10)) then
        write (output_unit, '(A)') 'REC |'//bytes(a:b - 1)//'|'
        a = b + 1
      end if
    end do
    write (output_unit, '(A)') 'STATUS OK'
  end subroutine runout

  subroutine runin()
    character(len=:), allocatable :: w
    integer :: p, u, j, l
    character(len=16) :: hex
    call clear()
    p = 1
    do
      w = nextword(field, p)
      if (len(w) == 0) exit
      nitems = nitems + 1
      k = nitems
      kinds(k) = w(1:1)
      select case (w(1:1))
      case ('i')
        mi(k) = 1
      case ('r')
        mr(k) = 1
      case ('d')
        md(k) = 1
      case ('a')
        mc(k) = 1
        read (w(2:), *) clen(k)
      end select
    end do
    open (newunit=u, file=tmp, status='replace', access='stream', form='unformatted', action='write')
    do j = 3, nf
      write (u) line(bar(j) + 1:bar(j + 1) - 1)//char(10)
    end do
    close (u)
    open (newunit=u, file=tmp, status='old', form='formatted', action='read')
    read (u, fmtstr, iostat=ios, iomsg=msg) (ival(k:k + mi(k) - 1), rval(k:k + mr(k) - 1), &
        dval(k:k + md(k) - 1), cval(k:k + mc(k) - 1)(1:clen(k)), k = 1, nitems)
    close (u, status='delete')
    do k = 1, nitems
      select case (kinds(k))
      case ('i')
        if (ival(k) == isentinel) then
          write (output_unit, '(A)') 'VAL i UNSET'
        else
          write (output_unit, '(A,I0)') 'VAL i ', ival(k)
        end if
      case ('r')
        if (transfer(rval(k), 0_int32) == rsentinel) then
          write (output_unit, '(A)') 'VAL r UNSET'
        else
          write (hex, '(Z8.8)') transfer(rval(k), 0_int32)
          write (output_unit, '(A)') 'VAL r 0x'//lower(hex(1:8))
        end if
      case ('d')
        if (transfer(dval(k), 0_int64) == dsentinel) then
          write (output_unit, '(A)') 'VAL d UNSET'
        else
          write (hex, '(Z16.16)') transfer(dval(k), 0_int64)
          write (output_unit, '(A)') 'VAL d 0x'//lower(hex)
        end if
      case ('a')
        l = clen(k)
        if (cval(k)(1:1) == char(1)) then
          write (output_unit, '(A,I0,A)') 'VAL a', l, ' UNSET'
        else
          write (output_unit, '(A,I0,A)') 'VAL a', l, ' |'//cval(k)(1:l)//'|'
        end if
      end select
    end do
    if (ios == 0) then
      write (output_unit, '(A)') 'STATUS OK'
    else if (ios == iostat_end) then
      write (output_unit, '(A)') 'STATUS EOF'
    else
      write (output_unit, '(A)') 'STATUS ERR '//trim(msg)
    end if
  end subroutine runin

  function lower(s) result(t)
    character(len=*), intent(in) :: s
    character(len=len(s)) :: t
    integer :: j
    t = s
    do j = 1, len(s)
      if (t(j:j) >= 'A' .and. t(j:j) <= 'F') t(j:j) = achar(iachar(t(j:j)) + 32)
    end do
  end function lower

end program format_reference
